// A caller of one utility: the pixel-count overlap of two boxes.
#include <cmath>
#include <cstdio>

#include <corvina/utils/box_measures.h>

int main() {
  const tagRect32S a{0, 0, 10, 10};
  const tagRect32S shifted{5, 0, 10, 10};
  const tagRect32S apart{40, 40, 10, 10};
  // 5 x 10 shared pixels over 150 covered ones.
  const float overlap = BBOX_RectOverlap(&a, &shifted);
  if (std::fabs(overlap - 1.0f / 3.0f) > 1e-6f || BBOX_RectOverlap(&a, &a) != 1.0f ||
      BBOX_RectOverlap(&a, &apart) != 0.0f) {
    std::fprintf(stderr, "unexpected overlaps: %f\n", overlap);
    return 1;
  }
  std::printf("overlap %.4f\n", overlap);
  return 0;
}
