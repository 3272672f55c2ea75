// Sample texts ("SAMPLE"): a text stored in the sample store as a rule stores it, and a row
// of the table "sample" as an attacker may write it, each loaded into a block as the rule
// tree's tool tip loads it.
//
// Input: the sample text; the same bytes are also put into the table as a stored value with
// a right check digest.
//
// Round trip: a sample the block takes, saved under another key and loaded again, holds the
// same cells (in any order: a loaded sample is shuffled): the same questions and templates.
// (A sample keeps questions only: its writer puts the question into "DA" too.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/PageKit.h"
#include "fuzz/Scratch.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/db_sample.h"
#include "platform/base/Utf8Codec.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"

namespace {

const std::string kTextKey(32, 'T');
const std::string kRowKey(32, 'R');
const std::string kAgainKey(32, 'A');

using Cell = std::pair<std::wstring, std::wstring>;

std::vector<Cell> Cells(CellDataOneSet& block) {
    std::vector<Cell> cells;
    for (int i = 0; i < block.GetDataSize_OS(); ++i) {
        CellBaseData* cell = block.GetCell_OS(i);
        cells.emplace_back(cell->GetTimu(0), cell->GetCellTmpltName());
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

std::string Shown(const std::vector<Cell>& cells) {
    std::string out;
    for (const auto& [question, templ] : cells)
        out += WideToUtf8(question) + "|" + WideToUtf8(templ) + "\n";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return fuzz::PageKitInitialize(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NextInput();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string connection = "SQLITE:" + (fuzz::FreshFolder("sample") / "data.db").string();
    {
        std::string error;
        auto db = tablestore::OpenTable(connection, tablestore::kSampleTable, &error);
        if (db)
            db->Exec("REPLACE INTO sample (key,value,crc) VALUES(?, ?, ?)",
                     {nelvar::Param::Text(kRowKey), nelvar::Param::Blob(text),
                      nelvar::Param::Text(tablestore::CheckDigest(text))});
    }
    db_sample store(connection);
    store.LoadAll();
    store.SaveSampleData(kTextKey, text);
    SetSampleStore(&store);

    for (const std::string& key : {kRowKey, kTextKey}) {
        CellDataOneSet block;
        if (!block.SampleLoad_OS(key))
            continue;
        const std::vector<Cell> cells = Cells(block);
        store.Remove(kAgainKey);
        if (!block.SampleSave_OS(kAgainKey))
            continue;  // a sample the store refuses (too long) is not kept
        CellDataOneSet again;
        if (!again.SampleLoad_OS(kAgainKey))
            fuzz::Fault("sample_text", "a block's own sample does not load");
        if (Cells(again) != cells)
            fuzz::Fault("sample_text", "a sample saved and loaded again holds other cells, " +
                                           fuzz::Difference(Shown(cells), Shown(Cells(again))));
    }
    SetSampleStore(nullptr);
    return 0;
}
