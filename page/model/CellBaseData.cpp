/*
 * Holds a cell's question and answer texts with their sizes, and leaves measuring and drawing to a
 * template looked up by name through the installed link. The template pointer is cached together
 * with the link's generation and fetched again when that changes. A template can attach extra
 * memory to the cell, and that memory must go back through the template that made it. Assignment,
 * renaming, loading and destruction therefore release it before the name or pointer changes.
 */
#include "page/model/CellBaseData.h"

#include <string>

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"
#include "page/model/CellPage.h"
#include "page/model/TempleteLink.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"

namespace {

// Index 3 and text "ab" give "[3] ab" when the resource shows indexes; without a resource the text
// stays bare.
std::wstring WithIndex(const CellResource* resource, int index, const std::wstring& text) {
    if (!resource || !resource->GetShowIdx())
        return text;
    return L"[" + std::to_wstring(index) + L"] " + text;
}

bool ShowsQuestion(const CellResource* resource) {
    return !resource || resource->GetShowTimu();
}

}  // namespace

CellBaseData::CellBaseData() = default;

// Assignment reads m_pExtraMem and m_pCellRes of the new object, so both need initial values from
// their declarations.
CellBaseData::CellBaseData(const CellBaseData& other) {
    *this = other;
}

CellBaseData& CellBaseData::operator=(const CellBaseData& other) {
    if (this == &other)
        return *this;
    // Must come before the template fields are overwritten, while they still lead to the template
    // that made the memory. The other cell's extra memory is not copied; GetExtraMemPtr requests
    // new memory on demand.
    ReleaseExtraMem("operator=", __LINE__);
    m_Timu = other.m_Timu;
    m_Daan = other.m_Daan;
    m_Weight = other.m_Weight;
    m_TimuSize = other.m_TimuSize;
    m_DaanSize = other.m_DaanSize;
    m_Idx = other.m_Idx;
    m_TempleteName = other.m_TempleteName;
    m_pTemplete = other.m_pTemplete;
    m_TempleteGeneration = other.m_TempleteGeneration;
    // The resource's contents are copied, not the pointer, so two cells with separate resources
    // keep them separate.
    if (m_pCellRes && other.m_pCellRes && m_pCellRes != other.m_pCellRes)
        *m_pCellRes = *other.m_pCellRes;
    return *this;
}

CellBaseData::~CellBaseData() {
    ReleaseExtraMem("~CellBaseData", __LINE__);
}

// The operation and line come from the caller, so the diagnostic names the place that needed the
// template.
CellBaseTemplete* CellBaseData::TempleteFor(const char* operation, int line) {
    CellBaseTemplete* templete = GetTemplete();
    if (!templete) {
        const std::string function = std::string("CellBaseData::") + operation;
        SendDiagnostic("page/CellBaseData", function.c_str(), line, "m_pTemplete");
    }
    return templete;
}

void CellBaseData::ReleaseExtraMem(const char* operation, int line) {
    if (!m_pExtraMem)
        return;
    // A non-null template implies an installed link, so the link is used without its own check
    // here and in the other methods.
    if (CellBaseTemplete* templete = TempleteFor(operation, line))
        InstalledTempleteLink()->DeleteExtraMem(templete, this);
    m_pExtraMem = nullptr;
}

void CellBaseData::SetText(const std::wstring& question, const std::wstring& answer) {
    m_Timu = question;
    // An empty answer falls back to the question, unlike in SetHideStr, where it stays empty.
    m_Daan = answer.empty() ? question : answer;
}

void CellBaseData::SetHideStr(const std::wstring& answer, unsigned weight) {
    m_Daan = answer;
    m_Weight = weight;
}

std::wstring CellBaseData::GetTimu(int withIndex) const {
    return withIndex ? WithIndex(m_pCellRes, m_Idx, m_Timu) : m_Timu;
}

std::wstring CellBaseData::GetDaan(int withIndex) const {
    return withIndex ? WithIndex(m_pCellRes, m_Idx, m_Daan) : m_Daan;
}

std::wstring CellBaseData::GetText() const {
    return ShowsQuestion(m_pCellRes) ? GetTimu(1) : GetDaan(1);
}

void CellBaseData::SetCellTmpltName(const std::wstring& name) {
    if (name == m_TempleteName)
        return;
    // The memory belongs to the template that made it: it goes before the template changes.
    ReleaseExtraMem("SetCellTmpltName", __LINE__);
    m_pTemplete = nullptr;
    m_TempleteName = name;
}

CellBaseTemplete* CellBaseData::GetTemplete() {
    // Without a link no template was ever registered.
    iTempleteLink* link = InstalledTempleteLink();
    if (!link)
        return nullptr;
    const unsigned generation = link->Generation();
    // A new generation makes the cached pointer stale. A failed lookup is not remembered: null is
    // looked up again on the next call.
    if (!m_pTemplete || m_TempleteGeneration != generation) {
        m_pTemplete = link->FindTemplete(m_TempleteName);
        m_TempleteGeneration = generation;
    }
    return m_pTemplete;
}

void* CellBaseData::GetExtraMemPtr() {
    if (!m_pExtraMem) {
        // The result is read back from the member, so it stays null unless NewExtraMem sets it
        // through the cell.
        if (CellBaseTemplete* templete = TempleteFor("GetExtraMemPtr", __LINE__))
            InstalledTempleteLink()->NewExtraMem(templete, this);
    }
    return m_pExtraMem;
}

void CellBaseData::DeleteExtraMem() {
    ReleaseExtraMem("DeleteExtraMem", __LINE__);
}

void CellBaseData::CalculateCellRect(CDC* dc) {
    CellBaseTemplete* templete = TempleteFor("CalculateCellRect", __LINE__);
    if (!templete || !dc)
        return;
    // Saving and restoring the context keeps the template's changes to it from reaching later
    // drawing.
    const int saved = dc->SaveDC();
    InstalledTempleteLink()->CalculateCellRect(templete, dc, this, m_TimuSize, m_DaanSize);
    dc->RestoreDC(saved);
    for (CSize* size : {&m_TimuSize, &m_DaanSize}) {
        // Adds the inset on both sides plus 2: with an inset of 3, a width of 40 would become 48.
        // The resource enlarges the size after that.
        size->cx += 2 + 2 * kCellInsetX;
        size->cy += 2 + 2 * kCellInsetY;
    }
    if (m_pCellRes) {
        m_pCellRes->EnlargeCellCSize(m_TimuSize);
        m_pCellRes->EnlargeCellCSize(m_DaanSize);
    }
}

void CellBaseData::DrawOneCell(CDC* dc, CRect rect) {
    CellBaseTemplete* templete = TempleteFor("DrawOneCell", __LINE__);
    if (!templete || !dc)
        return;
    const int saved = dc->SaveDC();
    InstalledTempleteLink()->DrawCell(templete, dc, &rect, this);
    dc->RestoreDC(saved);
}

CSize CellBaseData::GetCellSize() const {
    return ShowsQuestion(m_pCellRes) ? m_TimuSize : m_DaanSize;
}

void CellBaseData::Generate_serialize_utf8(serialize_utf8* node) {
    if (!node)
        return;
    node->set_attr_w("TM", m_Timu);
    node->set_attr_w("DA", m_Daan);
    node->set_attr_w("TPN", m_TempleteName);
}

bool CellBaseData::Load_serialize_utf8(serialize_utf8* node) {
    ReleaseExtraMem("Load_serialize_utf8", __LINE__);
    // Forces a lookup by the loaded name even if the generation is unchanged. With a null node the
    // texts and name stay as they were.
    m_pTemplete = nullptr;
    if (node) {
        m_Timu = node->get_attr_w("TM");
        m_Daan = node->get_attr_w("DA");
        m_Weight = 0;  // the text form carries no weight
        m_TempleteName = node->get_attr_w("TPN");
    }
    return true;
}

void CellBaseData::SampleGEN(serialize_utf8* node) {
    if (!node)
        return;
    node->set_attr_w("TM", m_Timu);
    // The question is written in the answer's place, so the output does not carry the answer, and
    // loading it gives a cell with both texts equal.
    node->set_attr_w("DA", m_Timu);
    node->set_attr_w("TPN", m_TempleteName);
}
