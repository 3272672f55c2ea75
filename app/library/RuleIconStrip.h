#pragma once
// The icon strip of the rule kinds and folders: the project's own drawing (the SVG resource
// kRuleIconsResource), 20 x 20 tiles, kRuleIconColumns to a row, counted row by row: the
// rules' pictures (IconMap of rulecommon/engine/RuleIds.h) and the rule tree's folder and item
// pictures. It is drawn once, on first use, and lives as long as the process, so the rule head
// and the rules may keep a pointer to it. User-interface thread (after the application object
// exists).
#include <QImage>

inline constexpr const char* kRuleIconsResource = ":/varnel/rule-icons.svg";
inline constexpr int kRuleIconTile = 20;
inline constexpr int kRuleIconColumns = 10;
inline constexpr int kRuleIconRows = 4;

// The strip; a null image when the resource cannot be drawn.
QImage* RuleIconStrip();
