/*
 * Keeps formatting values, derives a QFont from them on demand, and exchanges the stored ones with
 * a node. Changes to font settings only raise m_bFontDirty; GetFont goes through ResetFont, which
 * rebuilds when the flag is up or no font exists yet. Code that writes a font field directly, as
 * loading and assignment do, must raise the flag too, or the old font stays in use.
 */
#include "page/paint/CellResource.h"

#include <algorithm>
#include <cstdint>

#include "foundation/tree/serialize_utf8.h"
#include "page/paint/CDC.h"
#include "page/paint/FontSettingsData.h"

namespace {
// Font heights beyond this many pixels are held there (a stored size may be anything).
constexpr int64_t kMaxFontHeight = 4096;
}  // namespace

CellResource::CellResource()
    : m_TextColor(GetSysColor(COLOR_WINDOWTEXT)),
      m_BackColor(GetSysColor(COLOR_WINDOW)),
      m_HTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_HBackColor(GetSysColor(COLOR_HIGHLIGHT)),
      m_NumberColor(RGB(0, 128, 64)),
      m_AnswerColor(RGB(255, 0, 0)),
      m_FontName(L"宋体") {}

// Relies on operator= for the values, and the six colours have no default of their own, so a new
// field has to be added there to survive a copy.
CellResource::CellResource(const CellResource& other) {
    *this = other;
}

CellResource& CellResource::operator=(const CellResource& other) {
    // Without this check self-assignment would throw away the font and the picture pointer.
    if (this == &other)
        return *this;
    m_TextColor = other.m_TextColor;
    m_BackColor = other.m_BackColor;
    m_HTextColor = other.m_HTextColor;
    m_HBackColor = other.m_HBackColor;
    m_NumberColor = other.m_NumberColor;
    m_AnswerColor = other.m_AnswerColor;
    m_BorderStyle = other.m_BorderStyle;
    // The picture pointer is cleared, not copied, and references that GetFont gave out for this
    // object end here.
    m_Font.reset();
    m_pBitmap = nullptr;
    m_FontName = other.m_FontName;
    m_FontSize = other.m_FontSize;
    m_TextAlignment = other.m_TextAlignment;
    m_bFontDirty = 1;
    m_bEditable = other.m_bEditable;
    m_CellSize = other.m_CellSize;
    m_bBold = other.m_bBold;
    m_bItalic = other.m_bItalic;
    m_bUnderline = other.m_bUnderline;
    m_bShowIdx = other.m_bShowIdx;
    m_bShowTimu = other.m_bShowTimu;
    m_RowSpacing = other.m_RowSpacing;
    m_ColsPerLine = other.m_ColsPerLine;
    return *this;
}

CellResource::~CellResource() = default;

void CellResource::SetFontName(const std::wstring& name) {
    m_FontName = name;
    m_bFontDirty = 1;
}

void CellResource::SetFontSize(int size) {
    m_FontSize = size;
    m_bFontDirty = 1;
}

void CellResource::SetBold(int on) {
    m_bBold = on;
    m_bFontDirty = 1;
}

void CellResource::SetItalic(int on) {
    m_bItalic = on;
    m_bFontDirty = 1;
}

void CellResource::SetUnderline(int on) {
    m_bUnderline = on;
    m_bFontDirty = 1;
}

// Each direction grows by itself: (100, 20) enlarged by (80, 30) becomes (100, 30).
void CellResource::EnlargeCellCSize(CSize size) {
    m_CellSize.cx = std::max(m_CellSize.cx, size.cx);
    m_CellSize.cy = std::max(m_CellSize.cy, size.cy);
}

const QFont& CellResource::GetFont() {
    ResetFont();
    // The reference leads into m_Font, so a later rebuild changes the font behind it.
    return *m_Font;
}

void CellResource::ResetFont() {
    if (!m_bFontDirty && m_Font)
        return;
    // Widened before multiplying so that a huge stored size cannot overflow. Size 3 gives 15, 1000
    // is held at 4096, and a negative size becomes 0, MakeFont's default size.
    const int64_t height = std::clamp<int64_t>(int64_t{m_FontSize} * 5, 0, kMaxFontHeight);
    m_Font = MakeFont(static_cast<int>(height), m_bBold ? 700 : 400, m_bItalic != 0,
                      m_bUnderline != 0, m_FontName.empty() ? std::wstring(L"宋体") : m_FontName);
    m_bFontDirty = 0;
}

void CellResource::LoadFromFontSettingsData(const FontSettingsData& settings) {
    m_FontName = settings.name;
    m_FontSize = settings.size;
    m_bBold = (settings.type & 0x1) ? 1 : 0;
    m_bItalic = (settings.type & 0x2) ? 1 : 0;
    m_bUnderline = (settings.type & 0x4) ? 1 : 0;
    m_bFontDirty = 1;
}

void CellResource::Generate_serialize_utf8(serialize_utf8* node) {
    if (!node)
        return;
    node->set_attr_int("M_BORDERSTYLE", m_BorderStyle);
    node->set_attr_w("M_FONTNAME", m_FontName);
    node->set_attr_int("M_FONTSIZE", m_FontSize);
    node->set_attr_int("M_TEXTALIGNMENT", m_TextAlignment);
    node->set_attr_int("M_BEDITABLE", m_bEditable);
    node->set_attr_int("M_CELLCSIZE.CX", m_CellSize.cx);
    node->set_attr_int("M_CELLCSIZE.CY", m_CellSize.cy);
    node->set_attr_int("M_BBOLD", m_bBold);
    node->set_attr_int("M_BITALIC", m_bItalic);
    node->set_attr_int("M_BUNDERLINE", m_bUnderline);
    node->set_attr_int("M_BIDX", m_bShowIdx);
    node->set_attr_int("M_SPACING", m_RowSpacing);
    node->set_attr_int("M_COLSPERLINE", static_cast<int>(m_ColsPerLine));
}

bool CellResource::Load_serialize_utf8(serialize_utf8* node) {
    // A null node leaves the values alone but still turns questions on and marks the font for
    // rebuilding.
    if (node) {
        m_BorderStyle = static_cast<uint16_t>(node->get_attr_int("M_BORDERSTYLE"));
        m_FontName = node->get_attr_w("M_FONTNAME");
        m_FontSize = node->get_attr_int("M_FONTSIZE");
        m_TextAlignment = static_cast<uint16_t>(node->get_attr_int("M_TEXTALIGNMENT"));
        // Flags come back as 0 or 1. An absent item reads 0, so a node without this one makes the
        // cells non-editable, although a new resource starts editable.
        m_bEditable = node->get_attr_int("M_BEDITABLE") > 0;
        m_CellSize.cx = node->get_attr_int("M_CELLCSIZE.CX");
        m_CellSize.cy = node->get_attr_int("M_CELLCSIZE.CY");
        m_bBold = node->get_attr_int("M_BBOLD") > 0;
        m_bItalic = node->get_attr_int("M_BITALIC") > 0;
        m_bUnderline = node->get_attr_int("M_BUNDERLINE") > 0;
        m_bShowIdx = node->get_attr_int("M_BIDX") > 0;
        m_RowSpacing = node->get_attr_int("M_SPACING");
        m_ColsPerLine = static_cast<unsigned>(node->get_attr_int("M_COLSPERLINE"));
    }
    m_bShowTimu = 1;
    m_bFontDirty = 1;
    return true;
}
