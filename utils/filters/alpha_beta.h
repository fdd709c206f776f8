// The alpha-beta step shared by the angle and the XYZ track filters.
#ifndef CORVINA_ALPHA_BETA_H
#define CORVINA_ALPHA_BETA_H

namespace corvina_internal {

// Raises `rate` by beta / period of the residual and returns the estimate
// moved by alpha of the residual plus one period at the new rate, in single
// precision.
inline float AlphaBetaStep(float alpha, float beta, float period, float residual, float estimate, float* rate) {
  const float k = beta / period;
  *rate = *rate + k * residual;
  return estimate + alpha * residual + period * *rate;
}

}  // namespace corvina_internal

#endif  // CORVINA_ALPHA_BETA_H
