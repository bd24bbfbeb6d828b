// ScopedValue: "set a value, try, put it back" as one object. The target
// holds a value for the length of a scope and gets its earlier value (or a
// value named up front) back when the scope ends, by return or by exception.
// The one guard of this kind in the system: busy flags, the price entry of
// one Enter, a receipt number lent to the bill, a printer switch.
#pragma once

#include <utility>

namespace tl {

template <typename T>
class [[nodiscard]] ScopedValue {
public:
    // `target` holds `during` now and its present value again at the end.
    ScopedValue(T& target, T during) : target_(target), after_(target) { target_ = std::move(during); }
    // `target` holds `during` now and `after` at the end.
    ScopedValue(T& target, T during, T after) : target_(target), after_(std::move(after)) {
        target_ = std::move(during);
    }
    // `target` keeps its value now and holds `after` at the end.
    static ScopedValue ending_as(T& target, T after) { return ScopedValue(target, std::move(after), Keep{}); }

    ~ScopedValue() { target_ = std::move(after_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    struct Keep {};
    ScopedValue(T& target, T after, Keep) : target_(target), after_(std::move(after)) {}

    T& target_;
    T after_;
};

}  // namespace tl
