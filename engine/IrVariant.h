#pragma once

namespace hollvane
{

/** Order of a slot's six convolution IRs. */
enum class IrVariant
{
    Aligned,
    Neutral,
    BodyMinus,
    BodyPlus,
    SoulMinus,
    SoulPlus
};

inline constexpr int numIrVariants = 6;

constexpr int variantIndex (IrVariant v) noexcept { return static_cast<int> (v); }

} // namespace hollvane
