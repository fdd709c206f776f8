// The instruction sets the library's vector kernels are built for, and the
// one choice among them at run time: the widest set this build has and the
// processor runs. Every family of kernels (the search's, the contrast
// mapping's) keeps a table per set and takes the active set's; every set
// gives the same bytes as the scalar references.
//
// Adding a set: its value, name and processor check here and in
// instruction_sets.cpp, its unit beside them (<name>.cpp, compiling every
// family's body for it) and its line in CMakeLists.txt.
#ifndef CORVINA_INSTRUCTION_SETS_H
#define CORVINA_INSTRUCTION_SETS_H

#include <vector>

namespace corvina_internal {

// Narrowest first. Baseline: the 128-bit universal intrinsics every build
// targets. Avx2: x86-64 with AVX2 and FMA3. Dotprod: aarch64 with the Armv8.2
// dot-product instructions.
enum class InstructionSet { kBaseline, kAvx2, kDotprod };

// X(namespace, value) for every wider set this build has a unit of (the
// CMake list defines CORVINA_HAVE_<SET>_KERNELS), so that each family
// declares and chooses its tables from this one list.
#ifdef CORVINA_HAVE_AVX2_KERNELS
#define CORVINA_WITH_AVX2(X) X(avx2, kAvx2)
#else
#define CORVINA_WITH_AVX2(X)
#endif
#ifdef CORVINA_HAVE_DOTPROD_KERNELS
#define CORVINA_WITH_DOTPROD(X) X(dotprod, kDotprod)
#else
#define CORVINA_WITH_DOTPROD(X)
#endif
#define CORVINA_FOR_EACH_WIDER_SET(X) CORVINA_WITH_AVX2(X) CORVINA_WITH_DOTPROD(X)

const char* InstructionSetName(InstructionSet set);

// Every set this build has and this processor runs, the baseline first and
// the widest last.
std::vector<InstructionSet> AvailableInstructionSets();

// The widest of them, chosen once.
InstructionSet ActiveInstructionSet();

// A family's table of `set` from its chooser `tableOf`, named after the set.
template <typename Table>
Table NamedTable(Table (*tableOf)(InstructionSet), InstructionSet set) {
  Table table = tableOf(set);
  table.name = InstructionSetName(set);
  return table;
}

// A family's named table of every available set, in that order, for the
// tests.
template <typename Table>
std::vector<Table> TablesOfAvailableSets(Table (*tableOf)(InstructionSet)) {
  std::vector<Table> tables;
  for (InstructionSet set : AvailableInstructionSets()) tables.push_back(NamedTable(tableOf, set));
  return tables;
}

// A family's named table of the active set, made once.
template <typename Table, Table (*tableOf)(InstructionSet)>
const Table& ActiveTable() {
  static const Table active = NamedTable(tableOf, ActiveInstructionSet());
  return active;
}

}  // namespace corvina_internal

#endif  // CORVINA_INSTRUCTION_SETS_H
