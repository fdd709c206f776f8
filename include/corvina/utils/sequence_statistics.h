// Statistics over short sequences of integer codes and float vectors: a
// bounded frequency table, the most frequent non-zero value, transition and
// run tests, cosine similarity, and the wrap of a servo angle into one turn.
#ifndef CORVINA_SEQUENCE_STATISTICS_H
#define CORVINA_SEQUENCE_STATISTICS_H

#include <cstddef>
#include <cstdint>

struct tagHashEntry {
  int32_t key;
  int32_t frequency;
};

// Frequency table searched linearly; entries stay in insertion order and the
// table never grows past its capacity.
struct tagHashMap {
  tagHashEntry* entries;  // owned; released by freeHashMap
  int32_t capacity;
  int32_t size;
};

static_assert(sizeof(tagHashEntry) == 8, "frequency entry layout");
static_assert(offsetof(tagHashEntry, key) == 0 && offsetof(tagHashEntry, frequency) == 4, "frequency entry layout");
static_assert(sizeof(tagHashMap) == 16, "frequency table layout");
static_assert(offsetof(tagHashMap, entries) == 0 && offsetof(tagHashMap, capacity) == 8 &&
                  offsetof(tagHashMap, size) == 12,
              "frequency table layout");

// Allocates `capacity` zeroed entries. On failure (or a negative capacity)
// `entries` is null and the other fields are left alone.
void initHashMap(tagHashMap* map, int capacity);

// Index of the entry holding `key`, or -1.
int findKey(const tagHashMap* map, int key);

// Counts `key`: an existing entry grows by 1, a new key is appended with 1;
// a new key that finds the table full is dropped and "Hash map is full." is
// printed on standard output.
void insert(tagHashMap* map, int key);

// Releases the entries; the fields keep their values.
void freeHashMap(tagHashMap* map);

// The most frequent non-zero value of values[0..n-1] (the first seen among
// equals); *bestCount receives its frequency and *share its fraction of all
// non-zero values. 0, 0, 0 when there is no non-zero value.
int findMostFrequentNonZero(const int* values, int n, int* bestCount, float* share);

// Number of places where a 2 is directly followed by a 0.
int count2To0Transitions(const int* values, int n);

// True when some `from` directly followed by `to` starts a run longer than
// `minRun`: the distance from the `from` to the first later value that is not
// `to` (or to the last element when the run reaches the end).
bool checkXToYCondition(const int* values, int n, int from, int to, int minRun);

// Number of 2s among values[0..n-1], whatever `value` says: it is not read.
int countNumberFreq(const int* values, int n, int value);

// Cosine of the angle between a[0..n-1] and b[0..n-1]; 0 for n <= 0 or a zero
// vector.
float Cosine_Similarity(const float* a, const float* b, int n);

// One correction into [0, 360): below 0 gains 360, 360 or above loses 360.
float SERVO_CorrectAngleScale(float angle);

#endif  // CORVINA_SEQUENCE_STATISTICS_H
