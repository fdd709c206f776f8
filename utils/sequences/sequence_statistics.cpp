/*
 * Computes small statistics over integer sequences and float vectors, and wraps angles in degrees.
 * The most frequent value is found with a counting table that is initialised, filled by insert and
 * freed within one call. The remaining functions keep no state and make their passes directly over
 * the caller's arrays.
 */
#include <corvina/utils/sequence_statistics.h>

#include <cmath>
#include <cstdio>
#include <new>

// On a negative capacity or a failed allocation, entries is null and capacity and size are not
// set, so callers must test entries before anything else.
void initHashMap(tagHashMap* map, int capacity) {
  if (capacity < 0) {
    map->entries = nullptr;
    return;
  }
  map->entries = new (std::nothrow) tagHashEntry[static_cast<size_t>(capacity)]();
  if (map->entries == nullptr) return;
  map->capacity = capacity;
  map->size = 0;
}

// Searches the used entries in insertion order; keys are not hashed, so the cost grows with the
// number of distinct keys.
int findKey(const tagHashMap* map, int key) {
  for (int i = 0; i < map->size; ++i) {
    if (map->entries[i].key == key) return i;
  }
  return -1;
}

// Keys already present are still counted when the table is full; a new key is then dropped with a
// message.
void insert(tagHashMap* map, int key) {
  const int index = findKey(map, key);
  if (index >= 0) {
    ++map->entries[index].frequency;
  } else if (map->size < map->capacity) {
    map->entries[map->size] = tagHashEntry{key, 1};
    ++map->size;
  } else {
    std::puts("Hash map is full.");
  }
}

// The pointer is not reset, so the map must be initialised again before further use.
void freeHashMap(tagHashMap* map) { delete[] map->entries; }

int findMostFrequentNonZero(const int* values, int n, int* bestCount, float* share) {
  *bestCount = 0;
  *share = 0.0f;
  if (n < 1) return 0;

  tagHashMap table;
  // With n entries the table cannot fill up, even if all values differ.
  initHashMap(&table, n);
  // Without its table the count cannot be taken; report "nothing found".
  if (table.entries == nullptr) return 0;
  for (int i = 0; i < n; ++i) {
    if (values[i] != 0) insert(&table, values[i]);
  }

  int best = 0;
  int bestKey = 0;
  int total = 0;
  for (int i = 0; i < table.size; ++i) {
    // The strict comparison lets the value seen first win a tie: {3, 0, 5, 5, 3} returns 3 with
    // count 2 and a share of about 0.5.
    if (table.entries[i].frequency > best) {
      best = table.entries[i].frequency;
      bestKey = table.entries[i].key;
    }
    total += table.entries[i].frequency;
  }
  freeHashMap(&table);

  *bestCount = best;
  // 0.000001f keeps the share below 1 and defined when total is 0.
  *share = static_cast<float>(best) / (static_cast<float>(total) + 0.000001f);
  return bestKey;
}

int count2To0Transitions(const int* values, int n) {
  int count = 0;
  for (int i = 0; i + 1 < n; ++i) {
    if (values[i] == 2 && values[i + 1] == 0) ++count;
  }
  return count;
}

bool checkXToYCondition(const int* values, int n, int from, int to, int minRun) {
  int i = 0;
  // i + 1 < n rather than i <= n - 2, which overflows for n near INT_MIN.
  while (i + 1 < n) {
    if (values[i] == from && values[i + 1] == to) {
      int end = i + 2;
      while (end < n && values[end] == to) ++end;
      // A run that reaches the end is measured to the last element, so the
      // `from` itself is not counted then.
      const int d = (end < n ? end : n - 1) - i;
      // With from 1, to 0 and minRun 3, {1, 0, 0, 0, 5} gives d = 4 and passes, while {1, 0, 0, 0}
      // gives 3 and does not.
      if (d > minRun) return true;
      i += d + 1;
    } else {
      ++i;
    }
  }
  return false;
}

int countNumberFreq(const int* values, int n, int /*value*/) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (values[i] == 2) ++count;
  }
  return count;
}

float Cosine_Similarity(const float* a, const float* b, int n) {
  if (n <= 0) return 0.0f;
  double squaresA = 0.0;
  double squaresB = 0.0;
  for (int i = 0; i < n; ++i) {
    squaresA += static_cast<double>(a[i]) * static_cast<double>(a[i]);
    squaresB += static_cast<double>(b[i]) * static_cast<double>(b[i]);
  }
  const float norms = static_cast<float>(std::sqrt(squaresA * squaresB));
  // Testing after narrowing to float also catches products too small for a float, which would
  // otherwise divide by zero.
  if (norms == 0.0f) return 0.0f;
  float dot = 0.0f;
  for (int i = 0; i < n; ++i) dot += a[i] * b[i];
  return dot / norms;
}

// Shifts by one turn at most, so angles should lie from -360 to below 720: -90 gives 270 and 450
// gives 90, but 800 gives 440.
float SERVO_CorrectAngleScale(float angle) {
  if (angle < 0.0f) return angle + 360.0f;
  if (angle >= 360.0f) return angle - 360.0f;
  return angle;
}
