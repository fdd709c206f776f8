/*
 * Checks numpy arrays and describes their pixels to the library without copying when the memory
 * already fits. A frame passes from layout choice through dtype, shape and size checks to a
 * contiguous array, whose address and strides then fill the descriptor; a grey image takes a
 * shorter path to a cv::Mat header. The descriptor and the header hold bare pointers, so each
 * result carries the array that keeps them valid. The checks come before the conversion, which
 * would otherwise cast a wrong dtype instead of refusing it.
 */
#include "frame_arrays.h"

#include <cstdint>

#include <corvina/ingestion/frame_extraction.h>

namespace py = pybind11;

namespace corvina_python {

namespace {

// Writes the shape as Python prints a tuple: (480, 640), but (480,) with the trailing comma for a
// single axis.
std::string ShapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t axis = 0; axis < array.ndim(); ++axis) {
    if (axis > 0) text += ", ";
    text += std::to_string(array.shape(axis));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

std::string DtypeText(const py::array& array) { return py::str(array.dtype()).cast<std::string>(); }

// Unsigned integers of `bytes` bytes in either byte order; the contiguous
// copy, where one is made, is in the machine's order.
bool HasUnsignedDtype(const py::array& array, py::ssize_t bytes) {
  // Kind 'u' leaves out bool and signed integers, which have the same item sizes.
  return array.dtype().kind() == 'u' && array.dtype().itemsize() == bytes;
}

// The array itself when it is C-contiguous with the machine's dtype `T`,
// else one contiguous copy of it.
template <typename T>
py::array Contiguous(const py::array& array) {
  // forcecast would convert any dtype, so callers test the dtype first; what remains for it to
  // change is byte order and memory layout.
  return py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(array);
}

py::array AsArray(const py::object& object, const char* what) {
  if (!py::isinstance<py::array>(object)) {
    throw py::type_error(std::string(what) + " must be a numpy array, not " +
                         py::str(py::type::of(object).attr("__name__")).cast<std::string>());
  }
  return py::reinterpret_borrow<py::array>(object);
}

// Callers run this before narrowing the sides to 32-bit integers. The zero test comes first so
// that an empty array gets its own message.
void RequireSides(py::ssize_t rows, py::ssize_t cols, const char* what) {
  if (rows == 0 || cols == 0) {
    throw py::value_error(std::string(what) + " is empty (" + std::to_string(rows) + " x " + std::to_string(cols) +
                          "): it needs at least one pixel");
  }
  if (rows > QV_FRAME_MAX_SIDE || cols > QV_FRAME_MAX_SIDE) {
    throw py::value_error(std::string(what) + " of " + std::to_string(rows) + " x " + std::to_string(cols) +
                          " pixels: width and height may be at most " + std::to_string(QV_FRAME_MAX_SIDE));
  }
}

enum class Layout { kY8, kY16, kRgb24, kNv12 };

std::string FormatNameOf(const py::object& format) {
  if (format.is_none()) return "";
  if (!py::isinstance<py::str>(format)) {
    throw py::type_error("format must be a str or None, not " +
                         py::str(py::type::of(format).attr("__name__")).cast<std::string>());
  }
  return format.cast<std::string>();
}

// Without a format name this only picks the likeliest layout and validates nothing: a three-axis
// float array is still taken for RGB24, and a one-axis array for Y8. FrameFromArray then refuses
// them.
Layout LayoutOf(const py::array& array, const std::string& format) {
  if (format == "y8") return Layout::kY8;
  if (format == "y16") return Layout::kY16;
  if (format == "rgb24") return Layout::kRgb24;
  if (format == "nv12") return Layout::kNv12;
  if (!format.empty()) {
    throw py::value_error("format must be \"y8\", \"y16\", \"rgb24\", \"nv12\" or None, not \"" + format + "\"");
  }
  if (array.ndim() == 3) return Layout::kRgb24;
  if (array.ndim() == 2 && HasUnsignedDtype(array, 2)) return Layout::kY16;
  return Layout::kY8;
}

constexpr const char* kAnyFrame =
    "a frame is a uint8 array of shape (H, W) (Y8), uint16 of shape (H, W) (Y16), uint8 of shape (H, W, 3) "
    "(RGB24), or uint8 of shape (H * 3 / 2, W) with format=\"nv12\"";

const char* ExpectedOf(Layout layout) {
  switch (layout) {
    case Layout::kY8: return "a Y8 frame is a uint8 array of shape (H, W)";
    case Layout::kY16: return "a Y16 frame is a uint16 array of shape (H, W)";
    case Layout::kRgb24: return "an RGB24 frame is a uint8 array of shape (H, W, 3)";
    case Layout::kNv12: return "an NV12 frame is a uint8 array of shape (H * 3 / 2, W): luma rows, then chroma rows";
  }
  return "";
}

}  // namespace

FrameArray FrameFromArray(const py::object& object, const py::object& formatName) {
  const py::array array = AsArray(object, "frame");
  const std::string format = FormatNameOf(formatName);
  const Layout layout = LayoutOf(array, format);
  const py::ssize_t rank = layout == Layout::kRgb24 ? 3 : 2;
  const py::ssize_t bytes = layout == Layout::kY16 ? 2 : 1;
  // The order of the tests matters: the third axis is read only once the rank is known to be 3.
  // With no format named, the message lists every accepted kind, since the guessed layout may not
  // be what the caller meant.
  if (array.ndim() != rank || (rank == 3 && array.shape(2) != 3) || !HasUnsignedDtype(array, bytes)) {
    throw py::type_error(std::string(format.empty() ? kAnyFrame : ExpectedOf(layout)) + "; got " + DtypeText(array) +
                         " of shape " + ShapeText(array));
  }
  py::ssize_t rows = array.shape(0);
  const py::ssize_t cols = array.shape(1);
  if (layout == Layout::kNv12) {
    // H luma rows and H / 2 chroma rows of W interleaved bytes, H even.
    if (rows % 3 != 0) {
      throw py::value_error(std::string(ExpectedOf(layout)) + " with H even, so its rows are a multiple of 3; got " +
                            std::to_string(rows) + " rows");
    }
    // From here on rows counts luma rows only. An array of 1080 rows gives 1080 / 3 * 2 = 720,
    // leaving 360 chroma rows; the result is even for any multiple of 3.
    rows = rows / 3 * 2;
  }
  // Runs after the NV12 adjustment, so the side limit applies to the frame's height and not to the
  // taller array.
  RequireSides(rows, cols, "frame");

  // The empty braces zero the descriptor, so fields a layout does not use, such as the second
  // plane of Y8, stay null or 0.
  FrameArray result{bytes == 2 ? Contiguous<uint16_t>(array) : Contiguous<uint8_t>(array), {}};
  _qv_video_frame_s& frame = result.frame;
  frame.width = static_cast<int32_t>(cols);
  frame.height = static_cast<int32_t>(rows);
  // Taken from the converted array, not the argument, because the two differ when a copy was made.
  frame.data0 = static_cast<const uint8_t*>(result.pixels.data());
  switch (layout) {
    case Layout::kY8:
      frame.pixelFormat = PIXEL_FMT_Y8;
      frame.stride0 = static_cast<uint32_t>(cols);
      break;
    case Layout::kY16:
      frame.pixelFormat = PIXEL_FMT_Y16;
      // Strides are in bytes: a row of 640 pixels takes 1280 here and 1920 in RGB24.
      frame.stride0 = static_cast<uint32_t>(cols * 2);
      break;
    case Layout::kRgb24:
      frame.pixelFormat = PIXEL_FMT_RGB24;
      frame.stride0 = static_cast<uint32_t>(cols * 3);
      break;
    case Layout::kNv12:
      frame.pixelFormat = PIXEL_FMT_YUV420SP;
      frame.stride0 = static_cast<uint32_t>(cols);
      frame.stride1 = static_cast<uint32_t>(cols);
      // The chroma plane starts right behind the luma rows, which holds only because the array is
      // contiguous. For 1920 x 1080 the offset is 2073600 bytes.
      frame.data1 = frame.data0 + rows * cols;
      break;
  }
  return result;
}

ImageArray GreyImageFromArray(const py::object& object, const char* what) {
  const py::array array = AsArray(object, what);
  if (array.ndim() != 2 || !HasUnsignedDtype(array, 1)) {
    throw py::type_error(std::string(what) + " must be an 8-bit grey image, a uint8 array of shape (H, W); got " +
                         DtypeText(array) + " of shape " + ShapeText(array));
  }
  RequireSides(array.shape(0), array.shape(1), what);
  ImageArray result{Contiguous<uint8_t>(array), {}};
  // The cv::Mat constructor wants a mutable pointer, yet the image is meant for reading only.
  // Going through data() also admits read-only arrays, which mutable_data() would refuse. No step
  // is given, so rows are taken to follow each other without gaps.
  result.image = cv::Mat(static_cast<int>(array.shape(0)), static_cast<int>(array.shape(1)), CV_8UC1,
                         const_cast<void*>(result.pixels.data()));
  return result;
}

}  // namespace corvina_python
