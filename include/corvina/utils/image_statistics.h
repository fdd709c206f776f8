// Measurements on 16-bit single-channel images (row-major, row stride equal
// to the width): projections and the bright-object box found from them,
// histograms, a Sobel gradient image, integral images with box sums, mean
// and variance, a box mean filter, plain sums, and a few small helpers.
#ifndef CORVINA_IMAGE_STATISTICS_H
#define CORVINA_IMAGE_STATISTICS_H

#include <cstdint>

#include <corvina/interface_records.h>
#include <corvina/utils/records.h>

// Column sums over all rows. Every sum is formed and stored in 16 bits and
// wraps modulo 65536; `peak` is the largest as a signed value, at least 0.
void IMGO_Project_Horizental(const uint16_t* img, int16_t width, int16_t height, int16_t* columnSums, int16_t* peak);

// Row sums over the columns firstColumn .. lastColumn (clamped into the
// image), wrapping like the column sums.
void IMGO_Project_Vertical(const uint16_t* img, int16_t width, int16_t height, int16_t* rowSums, int16_t firstColumn,
                           int16_t lastColumn, int16_t* peak);

// Box of the columns and rows whose sums reach half their peak; returns the
// sum of the row sums inside the box.
int IMGO_ProjectObject(const uint16_t* img, int16_t width, int16_t height, tagMINMAXRECT* box, int16_t* columnSums,
                       int16_t* rowSums);

// Add one count per sample to hist[v >> shift] (a shift of 0 or less counts
// raw values). The histogram is not cleared.
void IMGO_CalcImgHistY16(const uint16_t* img, int width, int height, int shift, int* hist);

// Counts the inclusive roi into hist[v >> shift], or hist[v << -shift] for a
// negative shift (shift amounts modulo 32). The height is not read.
void IMGO_CalcImgHistInRectY16(const uint16_t* img, int width, int height, const tagMINMAXRECT32S* roi, int shift,
                               int* hist);

// L1 norm of the Sobel gradient; values below 30 become 0, the rest are
// limited to 65534, the border rows and columns stay 0. Any width.
void IMGO_CalcGradImg(const uint16_t* img, int width, int height, uint16_t* grad);

// Integral image of (width + 1) x (height + 1) entries, row 0 and column 0
// zero. Nothing is written unless integralSize is exactly that.
void IMGO_CalcIntegralImg(const uint16_t* img, tagSize32S size, int* integral, tagSize32S integralSize);

// Sum of the samples of the inclusive box, read from an integral image; 0
// when an entry it needs lies outside the integral image.
int IMGO_CalcIntegralInMMRect(const int* integral, tagSize32S integralSize, tagMINMAXRECT32S box);

// Integral and squared-integral images, both of stride width + 1.
void IMGO_CalcSqSumImg(const uint16_t* img, tagSize32S size, unsigned* integral, double* sqIntegral);

// Variance of the samples at rows y + 1 .. y + h - 1 and columns
// x + 1 .. x + w - 1 of rect; not a number or infinite for w or h of 1, not
// a number when an entry it needs lies outside the integrals.
double IMGO_GetVar(const unsigned* integral, const double* sqIntegral, tagSize32S integralSize, tagRect32S rect);

// Box mean of side 2 radius + 1 from an integral image (stride width + 1); a
// border of `radius` samples keeps the source values.
void IMGO_MeanFilter(const uint16_t* img, int width, int height, const unsigned* integral, int radius, uint16_t* out);

// Mean, sum and sum of squares of `count` samples, summed in double.
void IMGO_CalculateMeanSquared(const uint16_t* data, int count, float* mean, float* sum, double* sumOfSquares);

int FindMinOfFour(const int* v);
int FindMaxOfFour(const int* v);

// Angle in degrees between the (azimuth, pitch) vectors of a and b; 0 when
// either is shorter than 1e-4.
float getAngleVectors(tagAngle32F a, tagAngle32F b);

// Intensity centroid of the object box of `status` in the frame, written to
// the status record's centroid fields; (-1, -1) when nothing counts, as for
// a centre or size that is not a number. Infinite box edges stop at the
// frame's edges.
void calculateCentroid(_qv_video_frame_s frame, tagObjectStatus* status, float threshold);

#endif  // CORVINA_IMAGE_STATISTICS_H
