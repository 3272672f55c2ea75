#pragma once
// Every message id that travels on the event bus, one name per id. Where a module knows an id
// under another name, that name is noted beside it; code uses the name given here. (The bus
// reaches its host window with window message kBusHostMessage, 0x0B75, of
// interfaces/iBusHost.h; that is not a bus id.)
//
// What an id carries, its BusPayload<Id> (interfaces/BusPayload.h), is declared once, by the
// layer that owns the types it names: an id of plain parts (numbers, NUL-terminated texts,
// standard strings) in interfaces/BusPayload.h, an id that carries a type of a module beside
// that type, in the module's header, so that no contract names a type of a higher layer.
// Messages are sent, posted and subscribed with those types (interfaces/BusSend.h,
// foundation/bindings/Msg.h); a site that has not included the id's payload does not compile.

// clang-format off

// Ticks, diagnostics and notices
constexpr unsigned int MSG_IDLE = 0x87000;             // 552960: the shell's tick
constexpr unsigned int MSG_SEND_TEXT = 0x87001;        // a text for the service client
constexpr unsigned int MSG_DIAGNOSTIC_TEXT = 0x87002;  // 552962: "[file::function:line]-[cond]"
constexpr unsigned int MSG_NOTICE_TEXT = 0x87003;      // 552963: a notice for the user

// The main frame and the service client. The frame subscribes 0x88001 to 0x88012 as a range;
// the ids of that range without a meaning of their own have no name. The service messages
// (app/shell/ServiceMessages.h) post 0x88007 to 0x8800F with a record that the message owns:
// handlers borrow it, the bus frees it.
constexpr unsigned int MSG_SERVICE_REQUEST = 0x88002;      // body, type; 1 when sent
constexpr unsigned int MSG_SERVICE_READY = 0x88003;        // 1 when connected and ready
constexpr unsigned int MSG_SHOW_NOTICES = 0x88007;         // a service notice
constexpr unsigned int MSG_SERVICE_REJECTED = 0x88008;     // the reject text; the client stops
constexpr unsigned int MSG_CLOSE_FRAME = 0x88009;          // close the main frame
constexpr unsigned int MSG_SHOW_MESSAGE = 0x8800D;         // a service notice as a message box
constexpr unsigned int MSG_OPEN_URL = 0x8800E;             // web address to open
constexpr unsigned int MSG_RULE_RECEIVED = 0x8800F;        // a shared rule (its node "RULE")
constexpr unsigned int MSG_FRAME_SERVICE_STATE = 0x88010;  // 0 when ready, else 0xFFFFFF
constexpr unsigned int MSG_GENERATION_DONE = 0x88012;      // posted 800 ms after an output

// Events of the rule tree (the left rule view)
constexpr unsigned int MSG_CLEFT_RULE_VIEW_SAVE_TREE = 0x88013;        // 557075: the tree's key
constexpr unsigned int MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON = 0x88014;  // 557076: out, folder type
constexpr unsigned int MSG_CLEFT_RULE_VIEW_OPEN_RULE = 0x88015;        // 557077: the rule's item
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_16 = 0x88016;         // 557078, no action
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_17 = 0x88017;         // 557079, no action
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_18 = 0x88018;         // 557080, no action
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_19 = 0x88019;         // 557081, no action
constexpr unsigned int MSG_CLEFT_RULE_VIEW_TEXTBOOK = 0x8801A;         // 557082: textbook settings
constexpr unsigned int MSG_CLEFT_RULE_VIEW_SHOW_RULE = 0x8801B;        // 557083: the rule's item
constexpr unsigned int MSG_CLEFT_RULE_VIEW_EVENT_1C = 0x8801C;         // 557084, no action
constexpr unsigned int MSG_CLEFT_RULE_VIEW_ITEM_ICON = 0x8801D;        // 557085: record, out/null
constexpr unsigned int MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE = 0x8801E;     // 557086: map key, pictures

// The rule view, the rule head and the problem-set view
constexpr unsigned int MSG_RULE_GENERATE = 0x8801F;  // 557087; also MSG_SUDOKU_GENERATE
constexpr unsigned int MSG_SERVICE_STATE = 0x88020;  // 557088; also MSG_SUDOKU_SOLVE_QUERY
constexpr unsigned int MSG_LOAD_RULE_STR = 0x88021;  // the rule text; also MSG_LOAD_RULE_TEXT
constexpr unsigned int MSG_SAVE_PAGE_SETTINGS = 0x88024;  // the result view saves page settings
constexpr unsigned int MSG_SUBJECTS_READY = 0x88025;      // 557093: a finished set
// The records of these two come in lparam; some senders put them in wparam instead.
constexpr unsigned int MSG_LOAD_SUBJECTS = 0x88026;           // also MSG_PG_LOAD_SKELETON
constexpr unsigned int MSG_SUBRULE_SUBJECTS_READY = 0x88027;  // also MSG_PG_SECTION_READY
constexpr unsigned int MSG_PAGE_UPDATED = 0x88028;            // page updated (sent with 0x88029)
constexpr unsigned int MSG_PAGE_UPDATED_2 = 0x88029;          // page updated (sent after 0x88028)

// Combiners and unit settings
constexpr unsigned int MSG_PICK_RULE_INSTANCE = 0x8802A;        // the id of the answer
constexpr unsigned int MSG_UNIT_SET_SAVED = 0x8802B;            // the unit configuration was saved
constexpr unsigned int MSG_GRP_ADD_INSTANCE = 0x8802C;          // the group combiner's picked key
constexpr unsigned int MSG_PG_ADD_INSTANCE = 0x8802D;           // the section combiner's picked key
constexpr unsigned int MSG_PAGE_REFRESH_RESULT_PAGE = 0x8802F;  // pack, update, redraw

// Local settings of the shell: wparam the narrow key path, lparam the value.
constexpr unsigned int MSG_LOCAL_READ_STR = 0x88037;    // 557111
constexpr unsigned int MSG_LOCAL_READ_WSTR = 0x88038;   // 557112
constexpr unsigned int MSG_LOCAL_READ_INT = 0x88039;    // 557113
constexpr unsigned int MSG_LOCAL_READ_BOOL = 0x8803A;   // 557114: the duplicate check
constexpr unsigned int MSG_LOCAL_WRITE_STR = 0x8803B;   // 557115
constexpr unsigned int MSG_LOCAL_WRITE_WSTR = 0x8803C;  // 557116
constexpr unsigned int MSG_LOCAL_WRITE_INT = 0x8803D;   // 557117
constexpr unsigned int MSG_LOCAL_WRITE_BOOL = 0x8803E;  // 557118: one byte, any non-zero is true
constexpr unsigned int MSG_LOCAL_SAVE = 0x8803F;        // 557119: save the settings tree

// clang-format on
