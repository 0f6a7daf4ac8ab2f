// Sets a global knob for one scope and puts its previous value back at the
// scope's end, also when the test leaves it by a thrown stop, so that no
// setting leaks into later tests.
#pragma once

namespace testing_support {

template <class T>
class ScopedValue {
  public:
    ScopedValue(T& variable, T value) : variable_(variable), saved_(variable) { variable_ = value; }
    ~ScopedValue() { variable_ = saved_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

  private:
    T& variable_;
    T saved_;
};

}  // namespace testing_support
