// Linear contrast mappings of 16-bit samples to 8 bits, each with a gain and
// offset chosen from the samples' own histogram. dst[i] is the image of
// src[i]; n <= 0 writes nothing. The functions may be called from several
// threads at once.
#ifndef CORVINA_CONTRAST_MAPPING_H
#define CORVINA_CONTRAST_MAPPING_H

#include <cstdint>

// Spreads 0 .. U over 196 grey levels around 128, where U is the highest
// value with at least a fifth of the samples at or above it; dark regions
// (U <= 107) are mapped around their median with the fixed gain 1.8. Used by
// the matcher on every region cut from a 16-bit frame.
void IMGO_gcABCLinRoi(const uint16_t* src, uint8_t* dst, int n);

// The same with both anchors at the 3 % tails.
void IMGO_gcABCLin(const uint16_t* src, uint8_t* dst, int n);

// The same on signed samples (top bit inverted), anchors at the 5 % tails,
// gain 200 / (U - L + 50), centred on 118.
void IMGO_GcABCLin(const uint16_t* src, uint8_t* dst, int n);

#endif  // CORVINA_CONTRAST_MAPPING_H
