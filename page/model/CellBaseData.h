#pragma once
// One problem of a sheet: its question ("Timu") and answer ("Daan") texts, the weight that
// the rule's engine gave the problem, and the name of the cell template that measures and
// draws it. The weight travels with the cell's copies but not in its text form (a loaded
// cell weighs 0). A cell knows the formatting resource of the block
// that holds it and its template, but owns neither; the per-cell working memory of its
// template (extra memory) belongs to that template and is never copied.
#include <string>

#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CDC;
class CellBaseTemplete;
class CellResource;
class serialize_utf8;

class SORVANE_API CellBaseData {
public:
    // Empty texts and template name; index -1; sizes 0; no resource, template or memory.
    CellBaseData();
    // Copies texts, weight, sizes, index, template name and template, never the extra memory (the
    // target's own is released first) nor the resource pointer; when both cells have a
    // resource and they differ, the target's resource record takes the source's values.
    CellBaseData(const CellBaseData& other);
    CellBaseData& operator=(const CellBaseData& other);

    // Text form: the attributes "TM" (question), "DA" (answer) and "TPN" (template name).
    virtual void Generate_serialize_utf8(serialize_utf8* node);
    // Reads them back (a missing one gives an empty text; the weight becomes 0) and forgets the
    // cached template.
    virtual bool Load_serialize_utf8(serialize_utf8* node);
    // Releases the extra memory through the template (after the pair in the table).
    virtual ~CellBaseData();
    // The sample form: the question under both "TM" and "DA" (a sample has no answers).
    void SampleGEN(serialize_utf8* node);

    // The answer becomes the question when it is empty.
    void SetText(const std::wstring& question, const std::wstring& answer);
    void SetTimu(const std::wstring& question) { m_Timu = question; }
    void SetDaan(const std::wstring& answer) { m_Daan = answer; }
    // The answer and the problem's weight, as an engine gives them.
    void SetHideStr(const std::wstring& answer, unsigned weight);
    unsigned GetWeight() const { return m_Weight; }
    // With withIndex set and a resource that shows indices, "[n] " comes first.
    std::wstring GetTimu(int withIndex) const;
    std::wstring GetDaan(int withIndex) const;
    // The side that the resource shows, with its index prefix.
    std::wstring GetText() const;
    void SetIdx(int index) { m_Idx = index; }
    int GetIdx() const { return m_Idx; }
    void SetCellResPtr(CellResource* resource) { m_pCellRes = resource; }
    CellResource* GetCellResPtr() const { return m_pCellRes; }
    void SetCellTmpltName(const std::wstring& name);
    const std::wstring& GetCellTmpltName() const { return m_TempleteName; }

    // The template registered under the cell's template name (looked up on first use and
    // kept while the registry does not change); null when none is.
    CellBaseTemplete* GetTemplete();
    // The extra memory; without any, the template's NewExtraMem makes it first.
    void* GetExtraMemPtr();
    // The extra memory as it is, without making any; and the template's way of storing it.
    void* PeekExtraMem() const { return m_pExtraMem; }
    void SetExtraMemPtr(void* memory) { m_pExtraMem = memory; }
    // Releases the extra memory through the template's DeleteExtraMem.
    void DeleteExtraMem();

    // Measures the cell through its template (sizes with margins and insets) and raises the
    // resource's largest cell size to them.
    void CalculateCellRect(CDC* dc);
    // Draws the cell through its template with the context's state saved around the call.
    void DrawOneCell(CDC* dc, CRect rect);
    // The measured size of the shown side.
    CSize GetCellSize() const;
    CSize GetTimuSize() const { return m_TimuSize; }
    CSize GetDaanSize() const { return m_DaanSize; }

private:
    // The template, or null after one diagnostic naming the operation that needed it.
    CellBaseTemplete* TempleteFor(const char* operation, int line);
    void ReleaseExtraMem(const char* operation, int line);

    std::wstring m_Timu;
    std::wstring m_Daan;
    unsigned m_Weight = 0;
    CellResource* m_pCellRes = nullptr;
    int m_Idx = -1;
    CSize m_TimuSize;
    CSize m_DaanSize;
    std::wstring m_TempleteName;
    CellBaseTemplete* m_pTemplete = nullptr;
    void* m_pExtraMem = nullptr;
    unsigned m_TempleteGeneration = 0;  // the registry's state when m_pTemplete was found
};
