#pragma once
// PGCore: the settings record of the section combiner (rule id 1500, core type 3060). A sheet
// of sections is the page that the rule's dialog lays out: its "CORE" holds the page tree
// "SUBJECT" (CPageCtrl::Generate_str), each block "DATAOS_%d" one section whose title cell
// "M_TITLEDATA" holds the section's name ("TM") and problem count ("DA"), and whose cells
// "CELL_%d" name the section's rule instances by the map-store key ("DA") of their head
// records. Blocks and cells are read from 0 up to the first missing number.
//
// The record does not write "CORE" itself (the dialog attaches its page's tree); it reads the
// sections for the engine, prepares the skeleton that the result page loads before a run,
// and collects the map-store keys a sheet depends on. Plain C++, no page type.
#include <set>
#include <string>
#include <vector>

#include "rulecommon/plugin/GroupRowText.h"
#include "rulecommon/plugin/iCore.h"

class serialize_utf8;

// One section run as a group of the group combiner (rule id 1000): its head record (name =
// the section's title, wanted = its problem count) and the head records of its instances.
struct PGSection {
    RHData head;
    std::vector<RHData> rows;

    // Names the node "CORE" and writes the rows as the group combiner reads them
    // (WriteGroupRows). Nothing for a null node.
    void WriteGroupCore(serialize_utf8* core) const;
    // For every row: its "COREMD6" key and the key of its stored head record, each counted one
    // more use in the map store and inserted into the set.
    void TouchRowKeys(std::set<std::string>& keys) const;
};

class PGCore : public iCore {
public:
    static constexpr int kCoreType = 3060;
    // A text with more sections than this is refused (a section runs a group engine).
    static constexpr int kMaxSections = 100;
    // The rule instances a section holds: a section runs as a group, which holds no more rows.
    static constexpr size_t kMaxInstances = kGroupMaxRows;

    // Rule id 1500 and the default sheet name.
    PGCore();

    // Does nothing: the dialog writes "CORE" with its page's tree.
    void Generate(serialize_utf8* node) const override;
    // Reads the sections of a "CORE" node (value "3060" with a child "SUBJECT"). A section's
    // count is the title's "DA" read as SectionCount reads it; an instance whose head record is
    // missing from the map store or does not load is left out. False (nothing changed) for
    // another node, a missing "SUBJECT", more than kMaxSections sections, or a section of
    // more than kMaxInstances instance cells (then the user is told, CheckInstanceCount).
    bool Load(serialize_utf8* node) override { return ReadSections(node, true); }
    // Reads as Load does, but a section may hold any number of instances and nothing is told:
    // for the keys a stored sheet depends on, whatever it holds (TouchKeys), so that the
    // instances of a sheet that no longer loads are not purged from the map store.
    bool LoadAnyInstances(serialize_utf8* node) { return ReadSections(node, false); }
    // The skeleton for the result page, from the same "CORE" node (which it changes): every
    // title's "DA" becomes its "TM" followed by " [答案]" and its "TPN" "TitleCellTemplete",
    // and the instance cells are removed; the skeleton is the text of "SUBJECT". False when
    // there is no "SUBJECT" or it has no child.
    bool BuildSkeleton(serialize_utf8* node);
    // TouchRowKeys of every section.
    void TouchKeys(std::set<std::string>& keys) const;

    // A section's problem count read from its title's text (leading decimal digits, as atoi)
    // and held to the count one generation may ask for (RHData::kMinWanted..kMaxWanted).
    static int SectionCount(const std::wstring& text);
    // True when a section may hold that many instances; otherwise the user is told that the
    // section of that name holds at most kMaxInstances, and false.
    static bool CheckInstanceCount(const std::wstring& name, size_t instances);

    std::string m_strSkeleton;
    std::vector<PGSection> m_vecSections;

private:
    bool ReadSections(serialize_utf8* node, bool capInstances);
};
