#pragma once
// Inside the library only: the map's bookkeeping for cells and templates.
class CellBaseTemplete;

// Takes the template out of the map when it is the entry of its name.
void RemoveFromTempleteMap(CellBaseTemplete* templete);
// Changes whenever a template leaves the map: a cell that found its template under an older
// value looks it up again.
unsigned TempleteMapGeneration();
