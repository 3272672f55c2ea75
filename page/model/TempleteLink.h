#pragma once
// How cells and the template base reach the template map, which sits above them: a cell finds
// its template by name and keeps it while the map's generation stays the same, and makes
// its template's calls through the link; a destroyed template leaves the map through it.
// The template map implements the link and installs it when the first template is
// registered; until then there is none, so no cell has a template and a destroyed template
// has no map to leave. Inside the library only; user-interface thread only.
#include <string>

#include "platform/base/Geometry.h"

class CDC;
class CellBaseData;
class CellBaseTemplete;

class iTempleteLink {
public:
    // The template registered under exactly that name, or null.
    virtual CellBaseTemplete* FindTemplete(const std::wstring& name) = 0;
    // Changes whenever a template leaves the map: a cell that found its template under an
    // older value looks it up again.
    virtual unsigned Generation() = 0;
    // Takes the template out of the map when it is the entry of its name.
    virtual void RemoveTemplete(CellBaseTemplete* templete) = 0;

    // The template's calls that a cell makes on it.
    virtual void NewExtraMem(CellBaseTemplete* templete, CellBaseData* cell) = 0;
    virtual void DeleteExtraMem(CellBaseTemplete* templete, CellBaseData* cell) = 0;
    virtual void CalculateCellRect(CellBaseTemplete* templete, CDC* dc, CellBaseData* cell,
                                   CSize& questionSize, CSize& answerSize) = 0;
    virtual void DrawCell(CellBaseTemplete* templete, CDC* dc, CRect* rect, CellBaseData* cell) = 0;

protected:
    ~iTempleteLink() = default;
};

// The installed link, or null before the first template is registered.
iTempleteLink* InstalledTempleteLink();
// Installs the link (the template map's); null takes it away.
void InstallTempleteLink(iTempleteLink* link);
