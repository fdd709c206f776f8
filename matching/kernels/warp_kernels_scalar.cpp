// The bilinear warp's scalar reference, which every set's kernel
// (warp_kernels.simd.h) equals bit for bit and finishes its rows with.
#include "matching/kernels/kernel_sets.h"
#include "matching/kernels/warp_pixel.h"

namespace templateMatching {

void WarpScalar(const WarpJob& job) {
  for (int y = 0; y < job.height; ++y) {
    WarpRowScalar(job.source, job.dx, job.dy, job.rowX[y], job.rowY[y], 0, job.width, job.border,
                  job.out + y * job.outStep);
  }
}

}  // namespace templateMatching
