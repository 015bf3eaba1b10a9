// A copy of a value with one change made, for tables of cases that each
// differ from a common value in a field or two.
#pragma once

namespace doket::testing {

template <class Value, class Change>
Value with(Value value, const Change& change) {
  change(value);
  return value;
}

}  // namespace doket::testing
