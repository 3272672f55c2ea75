#pragma once
// The formatting of the cells of one block: colours, font, alignment, border, the largest cell
// size, columns per line, row spacing, and whether cells show their index and their question
// or their answer. A block keeps one for its title cell and one for its other cells; every
// cell template draws with the resource of its cell. Saved inside the block's text form.
#include <QFont>
#include <cstdint>
#include <optional>
#include <string>

#include "page/paint/SorvaneApi.h"
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class QImage;
class serialize_utf8;
struct FontSettingsData;

// Border style bits.
enum : uint16_t {
    BORDER_THIN_LEFT = 0x01,
    BORDER_THIN_TOP = 0x02,
    BORDER_THIN_RIGHT = 0x04,
    BORDER_THIN_BOTTOM = 0x08,
    BORDER_MEDIUM_LEFT = 0x10,
    BORDER_MEDIUM_TOP = 0x20,
    BORDER_MEDIUM_RIGHT = 0x40,
    BORDER_MEDIUM_BOTTOM = 0x80,
    BORDER_THICK_LEFT = 0x100,
    BORDER_THICK_TOP = 0x200,
    BORDER_THICK_RIGHT = 0x400,
    BORDER_THICK_BOTTOM = 0x800,
    BORDER_RECESSED = 0x1000,
    BORDER_RAISED = 0x2000,
};
// Text alignment bits; left and top are what remains without right/centre and
// bottom/vertical centre.
enum : uint16_t {
    ALIGN_LEFT = 0x01,
    ALIGN_RIGHT = 0x02,
    ALIGN_CENTER = 0x04,
    ALIGN_TOP = 0x08,
    ALIGN_BOTTOM = 0x10,
    ALIGN_VCENTER = 0x20,
};

class SORVANE_API CellResource {
public:
    CellResource();
    // Copies every value; the copy builds its own font.
    CellResource(const CellResource& other);
    CellResource& operator=(const CellResource& other);
    ~CellResource();

    // Text form: items of the given node (colours and the question flag are not stored).
    virtual void Generate_serialize_utf8(serialize_utf8* node);
    // Reads the items back (an absent one reads 0); shows questions afterwards. Always true.
    virtual bool Load_serialize_utf8(serialize_utf8* node);

    void SetTextColor(COLORREF c) { m_TextColor = c; }
    COLORREF GetTextColor() const { return m_TextColor; }
    void SetBackColor(COLORREF c) { m_BackColor = c; }
    COLORREF GetBackColor() const { return m_BackColor; }
    void SetHTextColor(COLORREF c) { m_HTextColor = c; }
    COLORREF GetHTextColor() const { return m_HTextColor; }
    void SetHBackColor(COLORREF c) { m_HBackColor = c; }
    COLORREF GetHBackColor() const { return m_HBackColor; }
    void SetTextNumberColor(COLORREF c) { m_NumberColor = c; }
    COLORREF GetTextNumberColor() const { return m_NumberColor; }
    void SetAnswerTextColor(COLORREF c) { m_AnswerColor = c; }
    COLORREF GetAnswerTextColor() const { return m_AnswerColor; }
    void SetTextAlignment(uint16_t a) { m_TextAlignment = a; }
    uint16_t GetTextAlignment() const { return m_TextAlignment; }
    void SetBorder(uint16_t b) { m_BorderStyle = b; }
    uint16_t GetBorder() const { return m_BorderStyle; }
    void SetFontName(const std::wstring& name);
    const std::wstring& GetFontName() const { return m_FontName; }
    void SetFontSize(int size);
    int GetFontSize() const { return m_FontSize; }
    void SetBold(int on);
    int GetBold() const { return m_bBold; }
    void SetItalic(int on);
    int GetItalic() const { return m_bItalic; }
    void SetUnderline(int on);
    int GetUnderline() const { return m_bUnderline; }
    void SetShowIdx(int on) { m_bShowIdx = on; }
    int GetShowIdx() const { return m_bShowIdx; }
    void SetShowTimu(int on) { m_bShowTimu = on; }
    int GetShowTimu() const { return m_bShowTimu; }
    void SetRowSpacing(int spacing) { m_RowSpacing = spacing; }
    int GetRowSpacing() const { return m_RowSpacing; }
    void SetEditable(int on) { m_bEditable = on; }
    int GetEditable() const { return m_bEditable; }
    void SetColsPerLine(unsigned cols) { m_ColsPerLine = cols; }
    int GetColsPerLine() const { return static_cast<int>(m_ColsPerLine); }
    // The largest measured cell size of the block.
    void SetCellCSize(CSize size) { m_CellSize = size; }
    CSize GetCellCSize() const { return m_CellSize; }
    // Raises the cell size to at least the given one in each direction.
    void EnlargeCellCSize(CSize size);
    // A picture that a template may draw; nothing sets it, the resource does not own it.
    const QImage* GetBitmap() const { return m_pBitmap; }

    // The font, built again when a font setting changed.
    const QFont& GetFont();
    // Builds the font when dirty: height font size x 5 pixels, weight 700 or 400, the
    // italic and underline flags, the face "宋体" when no name is set.
    void ResetFont();
    // Name and size from the font settings, bold, italic and underline from bits 0..2 of
    // their type.
    void LoadFromFontSettingsData(const FontSettingsData& settings);

private:
    COLORREF m_TextColor;
    COLORREF m_BackColor;
    COLORREF m_HTextColor;
    COLORREF m_HBackColor;
    COLORREF m_NumberColor;
    COLORREF m_AnswerColor;
    uint16_t m_BorderStyle = 0;
    std::optional<QFont> m_Font;  // built on first use (on the user-interface thread)
    const QImage* m_pBitmap = nullptr;
    std::wstring m_FontName;
    int m_FontSize = 3;
    uint16_t m_TextAlignment = ALIGN_LEFT | ALIGN_TOP;
    int m_bFontDirty = 1;
    int m_bEditable = 1;
    CSize m_CellSize;
    int m_bBold = 0;
    int m_bItalic = 0;
    int m_bUnderline = 0;
    int m_bShowIdx = 0;
    int m_bShowTimu = 1;
    int m_RowSpacing = 0;
    unsigned m_ColsPerLine = 0;
};
