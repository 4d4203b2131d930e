/*
 * Finds neighbouring tableau columns where the second follows bit for bit from the first through
 * partnerEntry, so that only the first has to be kept up to date. findColumnPairs records the
 * pairs in roles, which the other two functions read: splitColumnPair rebuilds one partner and
 * makes both columns independent, while writeDerivedColumns rebuilds every partner still marked
 * derived and leaves the roles alone.
 */
#include "numeric/column_pairs.h"

#include <bit>
#include <cstdint>

namespace kintrace {

namespace {

// Partner column (0-based rows) from the stored one, constraint rows 1..m only.
void deriveColumn(const double* stored, double* partner, int m) {
  for (int r = 1; r <= m; ++r) partner[r] = partnerEntry(stored[r]);
}

}  // namespace

int findColumnPairs(const Tableau& a, int m, int n, std::vector<char>& roles) {
  roles.assign(static_cast<std::size_t>(n) + 1, ownColumn);
  int pairs = 0;
  int k = 1;
  while (k < n) {
    const double* const first = a.column(k + 1);
    const double* const second = a.column(k + 2);
    // Every row is compared, without a branch per row: most columns do pair.
    std::uint64_t differing = 0;
    // Comparing bits makes 0.0 and -0.0 differ, so a derived column reproduces the stored one
    // exactly.
    for (int r = 1; r <= m; ++r) {
      differing |= std::bit_cast<std::uint64_t>(second[r]) ^
                   std::bit_cast<std::uint64_t>(partnerEntry(first[r]));
    }
    if (differing != 0) {
      // Moving on by one lets variable 2 pair with 3 when 1 and 2 do not match.
      ++k;
      continue;
    }
    roles[static_cast<std::size_t>(k)] = storedColumn;
    roles[static_cast<std::size_t>(k) + 1] = derivedColumn;
    ++pairs;
    k += 2;
  }
  return pairs;
}

void splitColumnPair(Tableau& a, int m, std::span<char> roles, int variable) {
  const char role = roles[static_cast<std::size_t>(variable)];
  if (role != storedColumn && role != derivedColumn) return;
  const int first = role == storedColumn ? variable : variable - 1;
  deriveColumn(a.column(first + 1), a.column(first + 2), m);
  roles[static_cast<std::size_t>(first)] = ownColumn;
  roles[static_cast<std::size_t>(first) + 1] = ownColumn;
}

void writeDerivedColumns(Tableau& a, int m, std::span<const char> roles) {
  for (std::size_t k = 1; k < roles.size(); ++k) {
    if (roles[k] != derivedColumn) continue;
    const int variable = static_cast<int>(k);
    // Variable k lives in column k + 1, so column(variable) is the stored partner's.
    deriveColumn(a.column(variable), a.column(variable + 1), m);
  }
}

}  // namespace kintrace
