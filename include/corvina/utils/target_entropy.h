// Structure measures of a small target and its surroundings in a 16-bit
// image (row stride = width), for judging a detected object. Samples are
// mapped to grey levels as trunc(gain x v + offset) in double precision,
// limited to 0 .. 255.
//
// Window placement, for a nominal size d and half size g = d / 2 around the
// target centre (cx, cy): rows trunc(cy - g) .. trunc(g + cy) - 1, the end
// moved to d when the start is 0 and the window pulled back inside when it
// passes the image's height; columns likewise. (R, K) is the window's centre
// row and column.
#ifndef CORVINA_TARGET_ENTROPY_H
#define CORVINA_TARGET_ENTROPY_H

#include <cstdint>

#include <corvina/utils/records.h>

// Weighted local entropy of the target: for every pixel of the 2h x 2h inner
// window around (R, K) (h = innerSize / 2), the entropy in bits of the grey
// levels of its (2N+1)^2 neighbourhood (N = floor((outerSize - innerSize) / 4)),
// each level weighted by its squared difference from the pixel's own level;
// the mean over innerSize^2, at least 1.
//
// Cleans up img first: the centre sample becomes the mean of its neighbours,
// and the inner window's largest and smallest samples, when more than 10
// samples from every border, take the value of their right-hand neighbours.
//
// Returns 0 (img untouched) when the outer window does not fit around the
// target (a centre that is not a number, or whose window edges lie beyond
// int, fits nowhere), when innerSize is not in 1 .. min(10, outerSize), or when a sample
// to be read would lie outside the image.
double SO_CalcuTargetEntropy(uint16_t* img, tagTargetObject* target, int width, int height, int innerSize,
                             int outerSize, double gain, double offset);

// Entropy in bits of the grey levels in the outer window minus a
// (2h-1) x (2h-1) hole around (R, K); levels with a share of 0.0001 or less
// are ignored; at least 0.01. Here the rows are 0 .. d - 1 whenever d > cy,
// and the columns likewise when d > cx. Returns 0 when the outer window does
// not fit around the target (as for the target measure) or would leave the
// image.
double SO_CalcuBackGroundEntropy(const uint16_t* img, tagTargetObject* target, int width, int height, int innerSize,
                                 int outerSize, double gain, double offset);

#endif  // CORVINA_TARGET_ENTROPY_H
