/*
 * Holds the table that turns a group number into the parameter names written for it; the frame
 * planner and the job cursor look up each name's address and size.
 */
#include "download/download_group.h"

namespace download {

// A row's position is its group number: the names job picks rows 4 and 6 by number, so moving rows
// changes what it writes.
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

}  // namespace download
