#pragma once
// 防区总表: every zone of every device in one grid, to sort, filter, search and change.
// The list view shows the rows; the zone or zones selected in it are changed in the
// fields below it, with the device and zone editor's rules and messages, and a save
// writes exactly what that editor's save of the same values writes (its own encodings,
// and 254 in the type of each zone past the device's zones). Several zones selected
// take the type or linkage set for them all at once; one device's zones and linkages can
// be copied to the devices of the selected rows. Zones a device does not have show in
// the grid and are not changed here: how many zones a device has is the editor's.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/zone_grid_ids.h"
#include "editors/device_zone_editor_ids.h"
#include "editors/editor_dialog.h"
#include "model/params.h"
#include "platform/dialog/dialog_template.h"

namespace app {

const platform::DialogTemplate& ZoneGridTemplate();

class ZoneGrid : public editors::EditorDialog {
  public:
    static constexpr int kDialogId = 160;
    // Every zone of the map: a device's zones each, for every device.
    static constexpr int kZonesPerDevice = editors::device_zone_ids::kZones;
    static constexpr int kZoneRows =
        static_cast<int>(model::ParamRowOf(model::Param::ZoneName).cols);

    ZoneGrid();

    // A zone as the grid's rows number them: device × 8 + zone.
    static int RowOf(int device, int zone) { return device * kZonesPerDevice + zone; }
    // Selects the zone's row (showing every row first when a filter hides it), as the
    // consistency list does when the installer goes to a finding.
    void GoToZone(int device, int zone);
    // Set before the grid opens: the zone it opens on.
    void StartAt(int device, int zone) { start_ = RowOf(device, zone); }

    // The zone each grid row shows, top to bottom.
    const std::vector<int>& ShownZones() const { return shown_; }

  protected:
    bool OnInitDialog() override;
    bool Save() override;

  private:
    // The values of one zone the fields stand for: each one nothing where it stays.
    struct ZoneValues {
        std::optional<std::string> name;  // UTF-8
        std::optional<uint8_t> type;
        std::array<std::optional<uint8_t>, zone_grid_ids::kLinks> linkDevice, linkPoint,
            linkProperty;  // the point as stored: 1 to 64
    };

    bool LoadImage();
    void FillFilters();
    void Refilter();
    void SortShown();
    std::vector<std::string> MakeCells(int zone) const;
    const std::vector<std::string>& Cells(int zone) const {
        return cells_[static_cast<size_t>(zone)];
    }
    void ShowCounts();
    void SelectionChanged();
    void LoadFields();
    void ClearFields(bool enable);
    void ColumnClicked();
    void CopyDevice();
    // The grid rows shown again from the image after a write, the same zones selected.
    void Reload();
    // The zones the fields were loaded for: the selection when they were loaded.
    std::vector<int> FieldZones() const { return fieldZones_; }
    // The values the fields give for zone, or nothing after telling the installer what is
    // wrong (the first refused field focused).
    std::optional<ZoneValues> TakeValues(int zone, bool single);
    bool Present(int zone) const;
    uint8_t Byte(model::Param name, uint32_t row, int zone) const;

    std::vector<uint8_t> image_;
    std::vector<std::vector<std::string>> cells_;  // each zone's row, as the image has it
    std::vector<int> shown_;
    std::vector<int> fieldZones_;
    std::string shownName_;  // the name field as the load showed it (one zone selected)
    int start_ = -1;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
};

}  // namespace app
