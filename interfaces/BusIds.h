#pragma once
// Every message id that travels on the event bus, one name per id, each with its payload
// declared beside it: BusArgs<wparam type, lparam type> (interfaces/BusPayload.h says what a
// payload may be; void, or nothing given, is a word that is not used). Messages are sent,
// posted and subscribed with these types (interfaces/BusSend.h, foundation/MsgCenter/Msg.h).
// Where a module knows an id under another name, that name is noted beside it; code uses the
// name given here. (The bus reaches its host window with window message kBusHostMessage,
// 0x0B75, of interfaces/iBusHost.h; that is not a bus id.)
#include <string>

#include "interfaces/BusPayload.h"

// Payload types of the modules that own them, named here only.
struct ServiceNotice;          // app/shell/ServiceMessages.h
class serialize_utf8;          // foundation/serialize_utf8.h
class CellDataOneSet;          // page/CellDataOneSet.h
struct LoadSubjectsRecord;     // page/SubjectRecords.h
struct SubRuleSubjectsRecord;  // page/SubjectRecords.h
class BmpDcArray;              // page/BmpDc.h
struct RuleItemData;           // rulecommon/RulesMap.h
class QTreeWidgetItem;         // an item of the rule tree (app/library/LeftRuleView.h)

// clang-format off

// Ticks, diagnostics and notices
constexpr unsigned int MSG_IDLE = 0x87000;             // 552960: the shell's tick
template <> struct BusPayload<MSG_IDLE> : BusArgs<> {};
constexpr unsigned int MSG_SEND_TEXT = 0x87001;        // a text for the service client
template <> struct BusPayload<MSG_SEND_TEXT> : BusArgs<const char*> {};
constexpr unsigned int MSG_DIAGNOSTIC_TEXT = 0x87002;  // 552962: "[file::function:line]-[cond]"
template <> struct BusPayload<MSG_DIAGNOSTIC_TEXT> : BusArgs<const char*> {};
constexpr unsigned int MSG_NOTICE_TEXT = 0x87003;      // 552963: a notice for the user
template <> struct BusPayload<MSG_NOTICE_TEXT> : BusArgs<const std::wstring*> {};

// The main frame and the service client. The frame subscribes 0x88001 to 0x88012 as a range;
// the ids of that range without a meaning of their own have no name. The service messages
// (app/shell/ServiceMessages.h) post 0x88007 to 0x8800F with a record that the message owns:
// handlers borrow it, the bus frees it.
constexpr unsigned int MSG_SERVICE_REQUEST = 0x88002;      // body, type; 1 when sent
template <> struct BusPayload<MSG_SERVICE_REQUEST> : BusArgs<const std::string*, int> {};
constexpr unsigned int MSG_SERVICE_READY = 0x88003;        // 1 when connected and ready
template <> struct BusPayload<MSG_SERVICE_READY> : BusArgs<> {};
constexpr unsigned int MSG_SHOW_NOTICES = 0x88007;         // a service notice
template <> struct BusPayload<MSG_SHOW_NOTICES> : BusArgs<const ServiceNotice*> {};
constexpr unsigned int MSG_SERVICE_REJECTED = 0x88008;     // the reject text; the client stops
template <> struct BusPayload<MSG_SERVICE_REJECTED> : BusArgs<const std::wstring*> {};
constexpr unsigned int MSG_CLOSE_FRAME = 0x88009;          // close the main frame
template <> struct BusPayload<MSG_CLOSE_FRAME> : BusArgs<> {};
constexpr unsigned int MSG_SHOW_MESSAGE = 0x8800D;         // a service notice as a message box
template <> struct BusPayload<MSG_SHOW_MESSAGE> : BusArgs<const ServiceNotice*> {};
constexpr unsigned int MSG_OPEN_URL = 0x8800E;             // web address to open
template <> struct BusPayload<MSG_OPEN_URL> : BusArgs<const std::wstring*> {};
constexpr unsigned int MSG_RULE_RECEIVED = 0x8800F;        // a shared rule (its node "RULE")
template <> struct BusPayload<MSG_RULE_RECEIVED> : BusArgs<const serialize_utf8*> {};
constexpr unsigned int MSG_FRAME_SERVICE_STATE = 0x88010;  // 0 when ready, else 0xFFFFFF
template <> struct BusPayload<MSG_FRAME_SERVICE_STATE> : BusArgs<> {};
constexpr unsigned int MSG_GENERATION_DONE = 0x88012;      // posted 800 ms after an output
template <> struct BusPayload<MSG_GENERATION_DONE> : BusArgs<> {};

// Events of the rule tree (the left rule view)
constexpr unsigned int MSG_CLEFT_RULE_VIEW_SAVE_TREE = 0x88013;        // 557075: the tree's key
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_SAVE_TREE> : BusArgs<const std::string*> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON = 0x88014;  // 557076: out, folder type
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON> : BusArgs<int*, int> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_OPEN_RULE = 0x88015;        // 557077: the rule's item
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_OPEN_RULE> : BusArgs<QTreeWidgetItem*> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_16 = 0x88016;         // 557078, no action
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_16> : BusArgs<> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_17 = 0x88017;         // 557079, no action
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_17> : BusArgs<> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_18 = 0x88018;         // 557080, no action
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_18> : BusArgs<> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_19 = 0x88019;         // 557081, no action
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_19> : BusArgs<> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_TEXTBOOK = 0x8801A;         // 557082: textbook settings
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_TEXTBOOK> : BusArgs<> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_SHOW_RULE = 0x8801B;        // 557083: the rule's item
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_SHOW_RULE> : BusArgs<QTreeWidgetItem*> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_1C = 0x8801C;         // 557084, no action
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_EVENT_1C> : BusArgs<> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_ITEM_ICON = 0x8801D;        // 557085: record, out/null
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_ITEM_ICON> : BusArgs<RuleItemData*, int*> {};
constexpr unsigned int MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE = 0x8801E;     // 557086: map key, pictures
template <> struct BusPayload<MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE>
    : BusArgs<const std::string*, BmpDcArray*> {};

// The rule view, the rule head and the problem-set view
constexpr unsigned int MSG_RULE_GENERATE = 0x8801F;  // 557087; also MSG_SUDOKU_GENERATE
template <> struct BusPayload<MSG_RULE_GENERATE> : BusArgs<> {};
constexpr unsigned int MSG_SERVICE_STATE = 0x88020;  // 557088; also MSG_SUDOKU_SOLVE_QUERY
template <> struct BusPayload<MSG_SERVICE_STATE> : BusArgs<> {};
constexpr unsigned int MSG_LOAD_RULE_STR = 0x88021;  // the rule text; also MSG_LOAD_RULE_TEXT
template <> struct BusPayload<MSG_LOAD_RULE_STR> : BusArgs<const std::string*> {};
constexpr unsigned int MSG_SAVE_PAGE_SETTINGS = 0x88024;  // the result view saves page settings
template <> struct BusPayload<MSG_SAVE_PAGE_SETTINGS> : BusArgs<> {};
constexpr unsigned int MSG_SUBJECTS_READY = 0x88025;      // 557093: a finished set
template <> struct BusPayload<MSG_SUBJECTS_READY> : BusArgs<CellDataOneSet*> {};
// The records of these two come in lparam; some senders put them in wparam instead.
constexpr unsigned int MSG_LOAD_SUBJECTS = 0x88026;           // also MSG_PG_LOAD_SKELETON
template <> struct BusPayload<MSG_LOAD_SUBJECTS>
    : BusArgs<LoadSubjectsRecord*, LoadSubjectsRecord*> {};
constexpr unsigned int MSG_SUBRULE_SUBJECTS_READY = 0x88027;  // also MSG_PG_SECTION_READY
template <> struct BusPayload<MSG_SUBRULE_SUBJECTS_READY>
    : BusArgs<SubRuleSubjectsRecord*, SubRuleSubjectsRecord*> {};
constexpr unsigned int MSG_PAGE_UPDATED = 0x88028;            // page updated (sent with 0x88029)
template <> struct BusPayload<MSG_PAGE_UPDATED> : BusArgs<> {};
constexpr unsigned int MSG_PAGE_UPDATED_2 = 0x88029;          // page updated (sent after 0x88028)
template <> struct BusPayload<MSG_PAGE_UPDATED_2> : BusArgs<> {};

// Combiners and unit settings
constexpr unsigned int MSG_PICK_RULE_INSTANCE = 0x8802A;        // the id of the answer
template <> struct BusPayload<MSG_PICK_RULE_INSTANCE> : BusArgs<unsigned int> {};
constexpr unsigned int MSG_UNIT_SET_SAVED = 0x8802B;            // the unit configuration was saved
template <> struct BusPayload<MSG_UNIT_SET_SAVED> : BusArgs<> {};
constexpr unsigned int MSG_GRP_ADD_INSTANCE = 0x8802C;          // the group combiner's picked key
template <> struct BusPayload<MSG_GRP_ADD_INSTANCE> : BusArgs<const char*> {};
constexpr unsigned int MSG_PG_ADD_INSTANCE = 0x8802D;           // the section combiner's picked key
template <> struct BusPayload<MSG_PG_ADD_INSTANCE> : BusArgs<const char*> {};
constexpr unsigned int MSG_PAGE_REFRESH_RESULT_PAGE = 0x8802F;  // pack, update, redraw
template <> struct BusPayload<MSG_PAGE_REFRESH_RESULT_PAGE> : BusArgs<> {};

// Local settings of the shell: wparam the narrow key path, lparam the value.
constexpr unsigned int MSG_LOCAL_READ_STR = 0x88037;    // 557111
template <> struct BusPayload<MSG_LOCAL_READ_STR> : BusArgs<const char*, std::string*> {};
constexpr unsigned int MSG_LOCAL_READ_WSTR = 0x88038;   // 557112
template <> struct BusPayload<MSG_LOCAL_READ_WSTR> : BusArgs<const char*, std::wstring*> {};
constexpr unsigned int MSG_LOCAL_READ_INT = 0x88039;    // 557113
template <> struct BusPayload<MSG_LOCAL_READ_INT> : BusArgs<const char*, int*> {};
constexpr unsigned int MSG_LOCAL_READ_BOOL = 0x8803A;   // 557114: the duplicate check
template <> struct BusPayload<MSG_LOCAL_READ_BOOL> : BusArgs<const char*, bool*> {};
constexpr unsigned int MSG_LOCAL_WRITE_STR = 0x8803B;   // 557115
template <> struct BusPayload<MSG_LOCAL_WRITE_STR> : BusArgs<const char*, const std::string*> {};
constexpr unsigned int MSG_LOCAL_WRITE_WSTR = 0x8803C;  // 557116
template <> struct BusPayload<MSG_LOCAL_WRITE_WSTR>
    : BusArgs<const char*, const std::wstring*> {};
constexpr unsigned int MSG_LOCAL_WRITE_INT = 0x8803D;   // 557117
template <> struct BusPayload<MSG_LOCAL_WRITE_INT> : BusArgs<const char*, const int*> {};
constexpr unsigned int MSG_LOCAL_WRITE_BOOL = 0x8803E;  // 557118: one byte, any non-zero is true
template <> struct BusPayload<MSG_LOCAL_WRITE_BOOL>
    : BusArgs<const char*, const unsigned char*> {};
constexpr unsigned int MSG_LOCAL_SAVE = 0x8803F;        // 557119: save the settings tree
template <> struct BusPayload<MSG_LOCAL_SAVE> : BusArgs<> {};

// clang-format on
