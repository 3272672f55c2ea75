#pragma once
// The export options of a sheet, as the export settings dialog makes them and the shell
// stores them ("M_PAGESEP", "M_DAANSAVE"): each paper page its own picture, and a second file
// with the answers. The page control's export reads both flags.
struct ExportSetData {
    int m_PageSep = 1;   // page-separate: one picture per paper page
    int m_DaanSave = 1;  // answer-file: write a second file with the answers
};
