#pragma once
// A harness's check of what must hold: a failure stops the run at once, so
// that libFuzzer keeps the input that broke it.
inline void require(bool condition) {
  if (!condition) __builtin_trap();
}
