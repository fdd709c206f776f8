// Scalar references of the vector paths of the 16-bit image operators: each
// gives the same samples as the operator it is named after, and the tests
// compare the two on every tail length.
#ifndef CORVINA_UTILS_IMAGE_KERNELS_H
#define CORVINA_UTILS_IMAGE_KERNELS_H

#include <cstdint>

#include <corvina/interface_records.h>

void PyramidScalar(const uint16_t* src, uint16_t* dst, int width, int height);
void Pyramid2Scalar(const uint16_t* src, uint16_t* dst, int stride, int height, tagMINMAXRECT roi);
void Pyramid4Scalar(const uint16_t* src, uint16_t* dst, int stride, int height, tagMINMAXRECT roi);
void IMGO_CalcGradImgScalar(const uint16_t* img, int width, int height, uint16_t* grad);

#endif  // CORVINA_UTILS_IMAGE_KERNELS_H
