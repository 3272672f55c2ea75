/*
 * Carries one value in several parallel parts, with WO naming the one that counts. The other parts
 * keep whatever they held, and Check looks at the decimal and the fraction part whatever the kind.
 * Arithmetic and ordering turn both operands into fractions first, so kinds can be mixed, and a
 * result comes back as a fraction. ApplyYouHua is the step that turns such a result into a decimal
 * or an integer for display.
 */
#include "numkinds/YLS.h"

#include <climits>
#include <cstdint>

#include "foundation/codec/DecimalText.h"
#include "foundation/tree/serialize_utf8.h"
#include "numkinds/IntWeight.h"
#include "numkinds/NumText.h"
#include "numkinds/YouHuaSt.h"
#include "platform/runtime/crt_rand.h"

namespace {

bool Odd(int value) {
    return (value & 1) != 0;
}

}  // namespace

YLS::YLS(int n) : ZS(n) {}

YLS::YLS(const FengShu& f) : FS(f), WO(kFraction) {}

// Copies every part, not just the one in force. The copy constructor of XS runs its digit check,
// so unfit digits throw here even when WO names another kind.
YLS::YLS(const YLS& other) : ZS(other.ZS), XS(other.XS), FS(other.FS), O(other.O), WO(other.WO) {}

YLS& YLS::operator=(const YLS& other) {
    if (this != &other) {
        other.Check();  // both checks run before anything changes
        ZS = other.ZS;
        XS = other.XS;
        FS = other.FS;
        O = other.O;
        WO = other.WO;
    }
    return *this;
}

void YLS::Check() const {
    XS.CheckDigits();
    if (!FS.IsValid())
        throw kFengShuZeroDenominator;
}

bool YLS::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // Starts from the present value, so the parts that the node's kind does not name survive the
    // load.
    YLS read = *this;
    read.WO = node->get_attr_int("WO");
    switch (read.WO) {
        case kInteger:
            read.ZS = node->get_attr_int("ZS");
            break;
        case kDecimal:
            if (serialize_utf8* xs = node->find_child("XS"))
                read.XS.Load(xs);
            break;
        case kFraction:
            if (serialize_utf8* fs = node->find_child("FS"))
                read.FS.Load(fs);
            break;
        default:
            read.O = node->get_attr_w("O");
            break;
    }
    // Runs on the local copy, so a throw leaves this value as it was.
    read.Check();
    *this = read;
    return true;
}

void YLS::Save(serialize_utf8* node) const {
    if (!node)
        return;
    // Comes before the first attribute, so a failed check leaves the node unwritten.
    Check();
    node->set_attr_int("WO", WO);
    switch (WO) {
        case kInteger:
            node->set_attr_int("ZS", ZS);
            break;
        case kDecimal:
            XS.Save(node->add_child("XS"));
            break;
        case kFraction:
            FS.Generate(node->add_child("FS"));
            break;
        default:
            node->set_attr_w("O", O);
            break;
    }
}

std::wstring YLS::GetText() const {
    switch (WO) {
        case kInteger:
            return DecimalText(ZS);
        case kDecimal:
            return XS.GetText();
        case kFraction:
            return FS.GetText();
        default:
            return O;
    }
}

bool YLS::Parse(const std::wstring& text) {
    const std::wstring t = numtext::Trim(text);
    // The order of the tests matters: a text with both '.' and '&' is handled as a decimal only.
    // Each branch parses into a local and sets WO last, so a failed parse changes nothing.
    if (t.find(L'.') != std::wstring::npos) {
        XiaoShu d;
        if (!d.Parse(t))
            return false;
        XS = d;
        WO = kDecimal;
    } else if (t.find(L'&') != std::wstring::npos) {
        FengShu f;
        if (!f.Parse(t))
            return false;
        FS = f;
        WO = kFraction;
    } else if (IsIntegerText(t)) {
        int n = 0;
        if (!ParseIntegerText(t, n))
            return false;
        ZS = n;
        WO = kInteger;
    } else {
        O = t;
        WO = kText;
    }
    return true;
}

bool YLS::IsNumberText(const std::wstring& text) {
    YLS value;
    // Only the kind is tested, so a text-form decimal such as "a.5" counts as well.
    return value.Parse(text) &&
           (value.WO == kInteger || value.WO == kDecimal || value.WO == kFraction);
}

void YLS::SetXiaoShu(const XiaoShu& d) {
    // The assignment may throw; WO changes only after it has succeeded.
    XS = d;
    WO = kDecimal;
}

FengShu YLS::ToFengShu() const {
    switch (WO) {
        case kInteger:
            return FengShu(ZS, 0, 1);
        case kDecimal:
            return XS.ToFengShu();
        default:
            return FS;
    }
}

bool YLS::FractionToDecimal() {
    if (WO != kFraction)
        return true;
    // A fresh decimal is needed because ToXiaoShu leaves the text flag alone; a flag still set in
    // XS would make the result a text form.
    XiaoShu d;
    if (!FS.ToXiaoShu(d))
        return false;
    XS = d;
    WO = kDecimal;
    return true;
}

YLS YLS::Add(const YLS& a, const YLS& b) {
    a.Check();
    b.Check();
    // The result keeps the fraction kind even when it is whole: the integers 1 and 2 add up to
    // 3&0/1, not to the integer 3.
    return YLS(a.ToFengShu().Add(b.ToFengShu()));
}

YLS YLS::Sub(const YLS& minuend, const YLS& subtrahend) {
    minuend.Check();
    subtrahend.Check();
    return YLS(minuend.ToFengShu().Sub(subtrahend.ToFengShu()));
}

YLS YLS::Mul(const YLS& a, const YLS& b) {
    a.Check();
    b.Check();
    return YLS(a.ToFengShu().Mul(b.ToFengShu()));
}

YLS YLS::Div(const YLS& dividend, const YLS& divisor) {
    dividend.Check();
    divisor.Check();
    return YLS(dividend.ToFengShu().Div(divisor.ToFengShu()));
}

bool YLS::operator==(const YLS& other) const {
    Check();
    other.Check();
    if (WO != other.WO)
        return false;
    switch (WO) {
        case kInteger:
            return ZS == other.ZS;
        case kDecimal:
            return XS == other.XS;
        case kFraction:
            return FS == other.FS;
        case kText:
            return O == other.O;
        default:
            return false;
    }
}

bool YLS::operator<(const YLS& other) const {
    Check();
    other.Check();
    const FengShu a = ToFengShu().GetSimplest();
    const FengShu b = other.ToFengShu().GetSimplest();
    // In lowest mixed form the fraction part lies from 0 up to but not including 1, so differing
    // whole parts decide alone.
    if (a.m_ZhengShu != b.m_ZhengShu)
        return a.m_ZhengShu < b.m_ZhengShu;
    // Cross multiplication in 64 bits avoids both rounding and int overflow. For 2&1/3 and 2&1/2
    // it compares 1 * 2 with 1 * 3.
    return int64_t{a.m_FengZi} * b.m_FengMu < int64_t{b.m_FengZi} * a.m_FengMu;
}

bool YLS::IsOne() const {
    switch (WO) {
        case kInteger:
            return ZS == 1;
        case kDecimal:
            return XS.Z == 1 && XS.X == 0;
        default: {
            // Reduced first, so that 0&2/2 counts as one too.
            const FengShu s = FS.GetSimplest();
            return s.m_ZhengShu == 1 && s.m_FengZi == 0 && s.m_FengMu == 1;
        }
    }
}

bool YLS::IsZero() const {
    switch (WO) {
        case kInteger:
            return ZS == 0;
        case kDecimal:
            return XS.Z == 0 && XS.X == 0;
        default:
            return FS.IsZero();
    }
}

bool YLS::IsNegative() const {
    switch (WO) {
        case kInteger:
            return ZS < 0;
        case kDecimal:
            return XS.Z < 0;
        default:
            return FS.IsNegative();
    }
}

int YLS::GetWeight() const {
    switch (WO) {
        case kInteger:
            return IntWeight(ZS);
        case kDecimal:
            // CB and B are added as plain counts: 0.16:1 adds 1 + 2 to the weights of 16 and 0.
            return IntWeight(XS.X) + IntWeight(XS.Z) + XS.CB + XS.B;
        case kFraction:
            return IntWeight(FS.m_FengMu) + IntWeight(FS.m_FengZi) + IntWeight(FS.m_ZhengShu);
        default:
            return 0;
    }
}

void YLS::ApplyYouHua(const YouHuaSt& youHua) {
    // The steps below run in order and each tests the kind the one before has left. With "X3F" and
    // "FZ0" on, 2.0 first becomes 2&0/1 and then the integer 2.
    if ((WO == kDecimal && XS.BF) || (WO == kFraction && FS.m_bText))
        return;
    // 1. Decimal and fraction conversions.
    if (youHua.IsOn(YouHuaSt::kX3F) && WO == kDecimal) {
        FS = XS.ToFengShu();
        WO = kFraction;
    } else if (youHua.IsOn(YouHuaSt::kF3X) && WO == kFraction) {
        FractionToDecimal();
    } else {
        bool converted = false;
        // A random number is drawn only when the switch is on and the kind matches, so reordering
        // these tests would change how many draws are used up.
        if (youHua.IsOn(YouHuaSt::kX2F) && WO == kDecimal && Odd(crt_rand())) {
            FS = XS.ToFengShu();
            WO = kFraction;
            converted = true;
        }
        // Without the converted flag, a decimal just made a fraction could be turned straight
        // back.
        if (!converted && youHua.IsOn(YouHuaSt::kF2X) && WO == kFraction && Odd(crt_rand())) {
            XiaoShu d;
            // Only short terminating decimals are taken: 1/16 becomes 0.0625, while 1/32 (0.03125)
            // and 1/3 stay fractions.
            if (FS.ToXiaoShu(d) && d.B <= 4 && d.CB == 0) {
                XS = d;
                WO = kDecimal;
            }
        }
    }
    // 2. Trailing zero places.
    if (youHua.IsOn(YouHuaSt::kE0) && WO == kDecimal) {
        if (XS.X == 0) {
            ZS = XS.Z;
            WO = kInteger;
        } else if (XS.CB == 0) {
            // 0.50 goes from X 50, B 2 to X 5, B 1. Recurring decimals are left out because their
            // last zero belongs to the recurring block.
            while (XS.X % 10 == 0 && XS.B > 0) {
                XS.X /= 10;
                XS.B -= 1;
            }
        }
    }
    // 3. and 4. Fractions that are integers.
    if (youHua.IsOn(YouHuaSt::kFM1) && WO == kFraction && FS.m_FengMu == 1) {
        // Summed in 64 bits so that the range test sees the true value; 4&3/1 gives 7.
        const int64_t n = int64_t{FS.m_ZhengShu} + FS.m_FengZi;
        if (n < INT_MIN || n > INT_MAX)
            throw kNumberOutOfRange;
        ZS = static_cast<int>(n);
        WO = kInteger;
    }
    if (youHua.IsOn(YouHuaSt::kFZ0) && WO == kFraction && FS.m_FengZi == 0) {
        ZS = FS.m_ZhengShu;
        WO = kInteger;
    }
}
