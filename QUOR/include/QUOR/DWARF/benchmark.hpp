#pragma once
// For benchmarks only: what the DWARF editor's thread safety costs.

namespace QUOR::dwarf::benchmark {

/// Whether the models of editors made from now on serialise their changes: true
/// unless a benchmark said otherwise. A model made after a call with false must be
/// used by one thread at a time; a benchmark builds one so beside one with the lock
/// to measure what the lock costs.
void serialise_new_models(bool serialise);

}  // namespace QUOR::dwarf::benchmark
