#include "download/download_group.h"

const DownloadGroup kDownloadGroups[kGroupCount] = {
    {5, {"P-PWS", "P-PWP", "P-PWU", "P-AL8X", "RS232-SPEC"}},
    {5, {"PRN-ENABLE", "PRN-ALARM-EN", "PRN-TRL-EN", "PRN-OPT-EN", "PRN-TEST-TIME"}},
    {3, {"COMM-ADDR", "PWU-DISARM-EN", "BAT-TRL-EN"}},
    {1, {"ZDSB-ATTR"}},
    {1, {"ZDSB-NAME"}},
    {1, {"ZONE-SORT"}},
    {1, {"ZONE-NAME"}},
    {2, {"ZONE-LD", "LD-ATTR"}},
    {3, {"ALARM-TIME", "EXIT-TIME", "ENTER-TIME"}},
    {2, {"FOLLOW-ALARM", "FOLLOW-OPT"}},
    {1, {"ZDSB-KEYPAD"}},
    {4, {"IP-ADDR", "GATE-ADDR", "UDP-S-PORT", "UDP-D-PORT"}},
    {5, {"CENTER1-IP-ADDR", "CENTER2-IP-ADDR", "IP-MASK", "CENTER-IP-ADDR", "IP-CEN-SPEC"}},
    {1, {"TEL-NUM"}},
    {5, {"TEL-ARM-REPORT", "TEL-TEST-TIME", "TEL-ALARM-ID", "TEL-ALARM-ATTR", "TEL-ARM-ATTR"}},
    {1, {"TEL-RING-NUM"}},
    {1, {nullptr}},  // the parameter map text
    {1, {nullptr}},  // the voice file
};

const GroupCheckBox kGroupCheckBoxes[15] = {
    {1011, {0, -1}},  {1012, {1, -1}},  {1013, {2, -1}},  {1014, {3, -1}},  {1015, {4, -1}},
    {1016, {5, -1}},  {1017, {6, -1}},  {1018, {7, -1}},  {1019, {8, -1}},  {1020, {9, -1}},
    {1021, {10, -1}}, {1026, {11, 12}}, {1022, {13, -1}}, {1023, {14, -1}}, {1025, {15, -1}},
};
