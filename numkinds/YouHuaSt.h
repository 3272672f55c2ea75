#pragma once
// YouHuaSt: the twenty switches that simplify how results are written, and the mask of the
// switches a rule offers (not part of the node form): kMaskBits gives each switch's bit, which
// is bit i for switch i up to "DX" except that "SX" and "DX" take 0x40000 and 0x80000 and the
// four decimal/fraction switches "X2F" .. "F3X" take 0x4000 .. 0x20000.
//
// Invariant after Load: when "X3F" or "F3X" is set, "X2F" and "F2X" are clear, and "X3F" and
// "F3X" are never both set ("X3F" wins).
//
// Node form (node "YOUHUA"): the twenty keys in switch order, each "%d".
#include <string>

class serialize_utf8;

class YouHuaSt {
public:
    enum Switch {
        kA0,   // "A0"  a＋0->a
        k0A,   // "0A"  0＋a->a
        kS0,   // "S0"  a－0->a
        kM1,   // "M1"  a×1->a
        k1M,   // "1M"  1×a->a
        kD1,   // "D1"  a÷1->a
        kM0,   // "M0"  a×0->0
        k0M,   // "0M"  0×a->0
        k0D,   // "0D"  0÷a->0
        kE0,   // "E0"  a.b0->a.b
        kFM1,  // "FM1" a/1->a
        kFZ0,  // "FZ0" a 0/b->a
        kPX,   // "PX"  A＋B<=>B＋A at random
        kMX,   // "MX"  A×B<=>B×A at random
        kSX,   // "SX"  A－B－C<=>A－(B＋C) at random
        kDX,   // "DX"  A÷B÷C<=>A÷(B×C) at random
        kX2F,  // "X2F" decimal -> lowest proper fraction, at random
        kF2X,  // "F2X" fraction -> terminating decimal of at most 4 places, at random
        kX3F,  // "X3F" decimal -> lowest proper fraction, always
        kF3X,  // "F3X" fraction -> decimal where possible
        kCount
    };

    // The node key and the check-box label of each switch, in switch order.
    static const char* const kKeys[kCount];
    static const wchar_t* const kLabels[kCount];
    // The mask bit that offers each switch, in switch order.
    static const unsigned kMaskBits[kCount];

    virtual ~YouHuaSt() = default;

    // Writes the twenty switches (nothing for a null node).
    virtual void Generate(serialize_utf8* node) const;
    // Each switch is 1 when its value is a number above 0, else 0; then the invariant. A null
    // node clears every switch and gives false.
    virtual bool Load(serialize_utf8* node);

    bool IsOn(Switch s) const { return m_switch[s] != 0; }
    void Set(Switch s, int value) { m_switch[s] = value; }
    // "无优化" when all twenty are 0, else "有优化".
    std::wstring GetText() const;

    unsigned int m_mask = 0;    // the switches the rule offers
    int m_switch[kCount] = {};  // 0 or 1
};
