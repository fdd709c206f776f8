/*
 * Checks the conversions between image pixels, device poles and stable poles, for the plain angle
 * model (mirrorModel 0) and the mirror train (mirrorModel 1). Some tests compare a single
 * conversion with values worked out from the optics; others send a pixel or pole through a
 * conversion and its inverse and expect the start back. Both directions of a round trip must get
 * the same camera, servo angles, attitude and setup error. The image tests share the optics set in
 * MakeCamera.
 */
#include <corvina/utils/image_projection.h>

#include <gtest/gtest.h>

#include <cmath>

#include <corvina/utils/angle_filters.h>

namespace {

constexpr double kPi = 3.141592653589793;
// Angles that go through a pole point and back grow by this factor (degrees
// to radians with the single-precision pi, back with the double pi).
constexpr double kDegreeRoundTrip = 3.1415927410125732 / kPi;

// 640 x 512 image, optical centre (323, 254), 15 um pixels behind 100 mm.
tgCameraParam MakeCamera(uint8_t mirrorModel) {
  tgCameraParam camera{};
  camera.imageWidth = 640;
  camera.imageHeight = 512;
  camera.focalLength = 100.0f;
  camera.pixelSize = 15.0f;
  // Offsets count from the image middle: 640 / 2 + 3 = 323 and 512 / 2 - 2 = 254. Changing them
  // means changing kCx and kCy too.
  camera.offsetX = 3;
  camera.offsetY = -2;
  // A rounded figure: focal length and pixel size give 0.0085944. Over 100 rows the two differ by
  // 5.6e-4 degrees, so the 1e-7 tolerance in RightIsAzimuthAndUpIsPitch holds only if the angle
  // comes from the optics.
  camera.pixelAngle = 0.0086f;
  camera.mirrorModel = mirrorModel;
  return camera;
}
constexpr float kCx = 323;
constexpr float kCy = 254;

// Degrees per pixel, derived from the optics: 15 um / 100 mm = 1.5e-4 rad.
double AnglePerPixel() { return 1.5e-4 / kPi * 180; }

// A zero on either side of a pair switches that axis off, so 0 cannot serve as a real limit. The
// last case has its distance bounds reversed, a range that no distance could satisfy.
TEST(ScanField, BoundPairsWithAZeroAreDisabled) {
  const struct {
    const char* name;
    tagAngle32F angle;
    // Poles list pitch before azimuth, while the angle lists azimuth first. In "both, azimuth
    // fails", {60, 5} is azimuth 60, beyond 50, and pitch 5, within -10 .. 20.
    tgPointPole low, high;
    bool expected;
  } cases[] = {
      {"no bounds", {300, -80, 0}, {0, 0, 0}, {0, 0, 0}, true},
      {"pitch only, inside", {300, 5, 0}, {-10, 0, 0}, {20, 0, 0}, true},
      {"pitch only, above", {300, 25, 0}, {-10, 0, 0}, {20, 0, 0}, false},
      {"pitch bound inclusive", {300, 20, 0}, {-10, 0, 0}, {20, 0, 0}, true},
      {"one pitch side zero disables", {300, 25, 0}, {0, 0, 0}, {20, 0, 0}, true},
      {"azimuth only, outside", {60, 0, 0}, {0, 10, 0}, {0, 50, 0}, false},
      {"azimuth only, inside", {50, 0, 0}, {0, 10, 0}, {0, 50, 0}, true},
      {"both, azimuth fails", {60, 5, 0}, {-10, 10, 0}, {20, 50, 0}, false},
      {"both, pitch fails", {30, -15, 0}, {-10, 10, 0}, {20, 50, 0}, false},
      {"distances ignored", {30, 5, 0}, {-10, 10, 1e9}, {20, 50, -1e9}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bTargetInScanFov(c.angle, c.low, c.high), c.expected);
  }
}

TEST(AngleModel, CentreMapsToServoAngles) {
  const tgCameraParam camera = MakeCamera(0);
  const struct { tgServoParam servo; } cases[] = {{{0, 0, 0, 0}}, {{30, 10, 0, 0}}, {{-150, -40, 5, 5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.servo.azimuth << ", " << c.servo.pitch);
    const tgPointPole pole = getDevicePoleFromImagePos({kCx, kCy}, camera, c.servo);
    // The factor is needed at this tolerance: at 30 degrees it shifts the result by about 8e-7,
    // far more than 1e-9.
    EXPECT_NEAR(pole.pitch, c.servo.pitch * kDegreeRoundTrip, 1e-9);
    EXPECT_NEAR(pole.azimuth, c.servo.azimuth * kDegreeRoundTrip, 1e-9);
    // The angle model reports a fixed range of 10000; the mirror model reports 0.
    EXPECT_NEAR(pole.distance, 10000, 1e-8);
  }
}

TEST(AngleModel, RightIsAzimuthAndUpIsPitch) {
  const tgCameraParam camera = MakeCamera(0);
  const double k = AnglePerPixel();
  const struct {
    const char* name;
    tagPoint32F pixel;
    double pitch, azimuth;
  } cases[] = {
      {"one column right", {kCx + 1, kCy}, 0, k},
      {"one column left", {kCx - 1, kCy}, 0, -k},
      {"one row up", {kCx, kCy - 1}, k, 0},
      {"100 rows down", {kCx, kCy + 100}, -100 * k, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tgPointPole pole = getDevicePoleFromImagePos(c.pixel, camera, {0, 0, 0, 0});
    // k and the offsets are held in single precision.
    EXPECT_NEAR(pole.pitch, c.pitch, 1e-7);
    // The round-trip factor is left out here: at the largest angle, 0.86 degrees, it adds only
    // 2.4e-8.
    EXPECT_NEAR(pole.azimuth, c.azimuth, 1e-7);
  }
}

// Pixel to device pole and back, in both models; the mirror model truncates
// the pixel first.
TEST(Projection, PixelRoundTrip) {
  const tgServoParam servos[] = {{0, 0, 0, 0}, {30, 10, 0, 0}, {-120, 35, 4, -3}, {170, -60, -8, 6}};
  const tagPoint32F pixels[] = {{323, 254}, {10.75f, 500.5f}, {630.25f, 3.5f}, {100, 400}};
  for (uint8_t model : {uint8_t{0}, uint8_t{1}}) {
    const tgCameraParam camera = MakeCamera(model);
    for (const tgServoParam& servo : servos) {
      for (const tagPoint32F& pixel : pixels) {
        SCOPED_TRACE(testing::Message() << "model " << int(model) << " servo " << servo.azimuth << ", " << servo.pitch
                                        << " pixel " << pixel.x << ", " << pixel.y);
        const tgPointPole pole = getDevicePoleFromImagePos(pixel, camera, servo);
        const tagPoint32F back = getImagePosFromDevicePole(pole, camera, servo);
        // A lost or kept fraction shows clearly at 2e-3 pixels: 10.75 must come back as 10.75 in
        // model 0 and as 10 in model 1.
        const float expectedX = model == 0 ? pixel.x : std::trunc(pixel.x);
        const float expectedY = model == 0 ? pixel.y : std::trunc(pixel.y);
        EXPECT_NEAR(back.x, expectedX, 2e-3);
        EXPECT_NEAR(back.y, expectedY, 2e-3);
      }
    }
  }
}

// With every mirror angle 0 the train is diag(-1, 1, -1) (worked by hand
// from the four fixed normals), so a pixel's ray leaves along
// (F, cy - py, px - cx).
TEST(MirrorModel, UnturnedTrainLooksAlongTheCameraRay) {
  const tgCameraParam camera = MakeCamera(1);
  // Focal length in pixels: 100 mm is 100000 um, and 15 um a pixel gives 6666.67.
  const double F = 1000.0 * 100 / 15;
  double M[9];
  PMS_MultiRefMat(0, 0, 0, 0, M);
  const double expected[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(M[i], expected[i], 1e-15) << i;

  const struct { int px, py; } cases[] = {{323, 254}, {423, 204}, {23, 500}};
  // For (423, 204) the ray goes 100 right and 50 up, since rows count downward; that makes azimuth
  // about 0.86 and pitch about 0.43 degrees.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << ", " << c.py);
    const double right = c.px - kCx;
    const double up = kCy - c.py;
    const double r = std::sqrt(F * F + up * up + right * right);
    // The added fractions must be dropped by the mirror model: 0.75 pixel is about 0.006 degrees,
    // well above the 1e-5 allowed.
    const tgPointPole pole = getDevicePoleFromImagePos({c.px + 0.75f, c.py + 0.5f}, camera, {0, 0, 0, 0});
    EXPECT_NEAR(pole.pitch, std::asin(up / r) / kPi * 180, 1e-5);
    EXPECT_NEAR(pole.azimuth, std::atan2(right, F) / kPi * 180, 1e-5);
    EXPECT_EQ(pole.distance, 0);
  }
}

TEST(MirrorModel, OverloadWithServoAnglesBuildsTheTrain) {
  double M[9];
  PMS_MultiRefMat(25, -10, 3, 7, M);
  const tgPointPole viaMatrix = PMS_ProjectPixelToWorld(100, 40, M, 6666.6665f, 323, 254);
  const tgPointPole viaAngles = PMS_ProjectPixelToWorld(100, 40, 25, -10, 3, 7, 6666.6665f, 323, 254);
  EXPECT_EQ(viaAngles.pitch, viaMatrix.pitch);
  EXPECT_EQ(viaAngles.azimuth, viaMatrix.azimuth);
}

struct StableCase {
  tgPointPole stable;
  tgEulerRPY attitude;
  tgDeviceSetupError setupError;
};

const StableCase kStableCases[] = {
    {{10, 30, 5000}, {0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {{-20, 150, 800}, {5, -3, 40}, {0.5, -0.25, 0.125, 0, 0, 0}},
    {{45, -100, 20000}, {-12, 8, -170}, {1, 2, -1.5, 3, -2, 1}},
    {{0, 0, 1000}, {30, 20, 10}, {0, 0, 0, 0.5, 0.5, 0.5}},
};

TEST(StableFrame, DeviceRoundTrip) {
  for (const StableCase& c : kStableCases) {
    SCOPED_TRACE(testing::Message() << c.stable.pitch << ", " << c.stable.azimuth << ", " << c.stable.distance);
    const tgPointPole device = getDevicePoleFromStablePole(c.stable, c.attitude, c.setupError);
    const tgPointPole back = getStablePoleFromDevicePole(device, c.attitude, c.setupError);
    // Each pole -> point -> pole leg stretches the angles by the pi ratio
    // (about 2.8e-8 of the angle), and the device pole in between is
    // stretched in its own frame, so a few 1e-6 degrees remain.
    EXPECT_NEAR(back.pitch, c.stable.pitch, 2e-5);
    EXPECT_NEAR(back.azimuth, c.stable.azimuth, 2e-5);
    EXPECT_NEAR(back.distance, c.stable.distance, 1e-8 * c.stable.distance);
  }
}

TEST(StableFrame, YawTurnsAzimuthAndOffsetShortensRange) {
  // Yaw is subtracted from the azimuth: 50 - 30 = 20.
  const tgPointPole yawed = getDevicePoleFromStablePole({0, 50, 1000}, {0, 0, 30}, {0, 0, 0, 0, 0, 0});
  EXPECT_NEAR(yawed.azimuth, 20 * kDegreeRoundTrip, 1e-9);
  EXPECT_NEAR(yawed.pitch, 0, 1e-9);

  // Azimuth 90 puts the target at right angles to the roll axis, so the whole roll of 20 degrees
  // appears as pitch. A target at azimuth 0 would lie on the axis and not move.
  const tgPointPole rolled = getDevicePoleFromStablePole({0, 90, 1000}, {20, 0, 0}, {0, 0, 0, 0, 0, 0});
  EXPECT_NEAR(rolled.pitch, 20 * kDegreeRoundTrip, 1e-6);  // Rx(roll) turns +z toward +y

  const tgPointPole shifted = getDevicePoleFromStablePole({0, 0, 1000}, {0, 0, 0}, {0, 0, 0, 100, 0, 0});
  EXPECT_NEAR(shifted.distance, 900, 1e-9);
  EXPECT_NEAR(shifted.azimuth, 0, 1e-9);
}

TEST(StableFrame, ImageRoundTripInBothModels) {
  const tgServoParam servo = {40, 12, -2, 3};
  for (uint8_t model : {uint8_t{0}, uint8_t{1}}) {
    const tgCameraParam camera = MakeCamera(model);
    for (const StableCase& c : kStableCases) {
      SCOPED_TRACE(testing::Message() << "model " << int(model) << " attitude yaw " << c.attitude.yaw);
      // Whole numbers, so truncation in the mirror model changes nothing and one expectation
      // serves both models.
      const tagPoint32F pixel = {200, 300};
      const tgPointPole stable = getStablePoleFromImagePos(pixel, camera, servo, c.attitude, c.setupError);
      const tagPoint32F back = getImagePosFromStablePole(stable, camera, servo, c.attitude, c.setupError);
      EXPECT_NEAR(back.x, pixel.x, 0.05);
      EXPECT_NEAR(back.y, pixel.y, 0.05);
    }
  }
}

}  // namespace
