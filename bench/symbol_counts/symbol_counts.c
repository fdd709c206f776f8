/*
 * A QEMU TCG plugin (plugin API version 1, QEMU 7.2) that counts executed
 * guest instructions by the symbol of the program's code they belong to:
 * where the work of a run goes, function by function. Code outside the
 * program's own symbols (shared libraries) is counted by megabyte of address.
 *
 *   qemu-aarch64 -plugin ./libsymbol_counts.so,out=FILE PROG ...
 *
 * At exit it writes one line per symbol to FILE: count, then the mangled name.
 * One inline add per instruction; single-threaded guests count exactly.
 */
#include <inttypes.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

enum { kNameBytes = 256, kSlots = 1 << 16 };

struct entry {
  char name[kNameBytes];
  uint64_t count;
};

static struct entry* slots[kSlots];
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static FILE* out;

/* The entry of `name`, made on first use (open addressing). */
static struct entry* lookup(const char* name) {
  unsigned hash = 5381;
  for (const char* c = name; *c; ++c) hash = hash * 33 + (unsigned char)*c;
  for (unsigned i = hash % kSlots, probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
    if (!slots[i]) {
      slots[i] = calloc(1, sizeof(struct entry));
      if (!slots[i]) return NULL;
      snprintf(slots[i]->name, kNameBytes, "%s", name);
      return slots[i];
    }
    if (strncmp(slots[i]->name, name, kNameBytes - 1) == 0) return slots[i];
  }
  return NULL;
}

static void tb_trans(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  size_t n = qemu_plugin_tb_n_insns(tb);
  for (size_t i = 0; i < n; i++) {
    struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
    const char* symbol = qemu_plugin_insn_symbol(insn);
    char key[kNameBytes];
    if (symbol)
      snprintf(key, sizeof key, "%s", symbol);
    else
      snprintf(key, sizeof key, "?%" PRIx64 "M", qemu_plugin_insn_vaddr(insn) >> 20);
    pthread_mutex_lock(&lock);
    struct entry* e = lookup(key);
    pthread_mutex_unlock(&lock);
    if (e) qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &e->count, 1);
  }
}

static void report(qemu_plugin_id_t id, void* p) {
  FILE* f = out ? out : stderr;
  for (int i = 0; i < kSlots; i++)
    if (slots[i]) fprintf(f, "%" PRIu64 " %s\n", slots[i]->count, slots[i]->name);
  fflush(f);
  if (out) fclose(out);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
  for (int i = 0; i < argc; i++) {
    if (strncmp(argv[i], "out=", 4) != 0) {
      fprintf(stderr, "symbol_counts: unknown option %s (out=FILE)\n", argv[i]);
      return -1;
    }
    /* Opened now, so a guest chdir() cannot move it. */
    out = fopen(argv[i] + 4, "w");
    if (!out) {
      perror(argv[i] + 4);
      return -1;
    }
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, tb_trans);
  qemu_plugin_register_atexit_cb(id, report, NULL);
  return 0;
}
