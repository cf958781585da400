#include "app/site_copy.h"

#include <algorithm>
#include <tuple>

#include "app/item_boxes.h"
#include "documents/diff.h"
#include "documents/site_versions.h"
#include "editors/device_zone_editor.h"
#include "editors/editor_dialog.h"
#include "editors/fields.h"
#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/system_editor.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_labels.h"
#include "model/param_map.h"
#include "model/params.h"
#include "model/site.h"
#include "model/text_rules.h"
#include "office/site_template.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"

using documents::ElementRef;

namespace app {

namespace {

// The ZONE-SORT byte of a zone the device does not have, as the zone editor stores it.
constexpr uint8_t kAbsentZone = 254;

struct FieldRule {
    editors::Field field;
    std::vector<std::string> items;  // a combo's, from its editor's template
};

std::vector<std::string> ItemsOf(const platform::DialogTemplate& t, int control) {
    for (const platform::ControlTemplate& c : t.controls) {
        if (c.id == control) return c.items;
    }
    return {};
}

// The editors that keep a field table, with the template their combos are filled from.
const std::vector<FieldRule>& FieldRules() {
    static const std::vector<FieldRule> rules = [] {
        std::vector<FieldRule> out;
        auto add = [&out](const std::vector<editors::Field>& fields,
                          const platform::DialogTemplate& t) {
            for (const editors::Field& f : fields) out.push_back({f, ItemsOf(t, f.control)});
        };
        add(editors::SystemEditor::Fields(), editors::SystemEditorTemplate());
        add(editors::PrinterEditor::Fields(), editors::PrinterEditorTemplate());
        add(editors::PhoneReportEditor::Fields(), editors::PhoneReportEditorTemplate());
        add(editors::KeypadEditor::Fields(), editors::KeypadEditorTemplate());
        return out;
    }();
    return rules;
}

bool Listed(const std::vector<std::string>& items, int index) {
    return index >= 0 && index < static_cast<int>(items.size());
}

// The zone editor's combos, which it keeps in no field table: the byte is an item's
// number, or the editor refuses the save with that combo's message.
std::optional<const char*> ZoneEditorRefusal(const ElementRef& e, std::span<const uint8_t> v) {
    using Z = editors::DeviceZoneEditor;
    if (v.empty()) return std::nullopt;
    if (e.name == model::NameOf(model::Param::ZdsbAttr)) {
        if (!Listed(model::DeviceAttributeItems(), v[0])) return Z::kAttrMessage;
    } else if (e.name == model::NameOf(model::Param::ZoneSort)) {
        const int zone = static_cast<int>(e.col % documents::kZonesPerDevice);
        if (v[0] != kAbsentZone && !Listed(model::ZoneTypeItems(zone), v[0]))
            return Z::kZoneTypeMessage;
    } else if (e.name == model::NameOf(model::Param::ZoneLd)) {
        if (!Listed(model::LinkDeviceItems(), v[0])) return Z::kLinkDeviceMessage;
        if (v.size() < 2 || !Listed(model::LinkPointItems(), v[1] - 1)) return Z::kLinkPointMessage;
    } else if (e.name == model::NameOf(model::Param::LdAttr)) {
        if (!Listed(model::LinkPropertyItems(), v[0])) return Z::kLinkAttrMessage;
    } else {
        return std::nullopt;
    }
    return nullptr;
}

// What the site stores for value, or the message of the field that refuses it.
struct Stored {
    std::vector<uint8_t> bytes;
    const char* refusal = nullptr;
};

Stored StoreThroughEditor(const ElementRef& e, std::span<const uint8_t> value) {
    for (const FieldRule& rule : FieldRules()) {
        const editors::Field& f = rule.field;
        if (model::NameOf(f.item) != e.name || f.row != e.row || f.col != e.col) continue;
        if (auto bytes = editors::StoredElement(f, value, rule.items)) return {std::move(*bytes)};
        return {{},
                f.message ? f.message : model::ImageStatusMessage(model::ImageStatus::IoFailed)};
    }
    if (auto refusal = ZoneEditorRefusal(e, value); refusal && *refusal) return {{}, *refusal};
    return {std::vector<uint8_t>(value.begin(), value.end())};
}

std::vector<uint8_t> ElementOf(std::span<const uint8_t> image, const model::ParamItem& item,
                               const ElementRef& e) {
    std::vector<uint8_t> bytes(item.elemSize, model::kErased);
    const size_t at = model::ElementOffset(item, e.row, e.col);
    for (size_t i = 0; i < bytes.size() && at + i < image.size(); ++i) bytes[i] = image[at + i];
    return bytes;
}

// "设备 003 防区 2 名称" for the element, from the description of image.
std::string SubjectOf(std::span<const uint8_t> image, const ElementRef& e) {
    for (const documents::ParamEntry& entry :
         documents::DescribeImage(documents::ImageView(image))) {
        if (std::find(entry.elements.begin(), entry.elements.end(), e) != entry.elements.end())
            return entry.subject + " " + entry.label;
    }
    return std::string(e.name);
}

}  // namespace

const char* ItemKeyOf(std::string_view param) {
    for (const ItemBox& box : kItemBoxes) {
        for (int g : box.groups) {
            if (g < 0) continue;
            const download::DownloadGroup& group = download::kDownloadGroups[g];
            for (int i = 0; i < group.count; ++i) {
                if (group.names[i] && param == group.names[i]) return box.cliKey;
            }
        }
    }
    return nullptr;
}

std::string ItemLabelOf(std::string_view key) {
    for (const ItemBox& box : kItemBoxes) {
        if (key == box.cliKey) return box.label;
    }
    return "";
}

std::optional<std::vector<std::string>> ParseItemList(std::string_view list, std::string* unknown) {
    std::vector<std::string> keys;
    if (list == "all") {
        for (const ItemBox& box : kItemBoxes) keys.emplace_back(box.cliKey);
        return keys;
    }
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view name = list.substr(start, comma - start);
        const bool known = std::any_of(std::begin(kItemBoxes), std::end(kItemBoxes),
                                       [&](const ItemBox& box) { return name == box.cliKey; });
        if (!known) {
            if (unknown) *unknown = std::string(name);
            return std::nullopt;
        }
        if (std::find(keys.begin(), keys.end(), name) == keys.end()) keys.emplace_back(name);
        start = comma + 1;
    }
    return keys;
}

download::GroupSet GroupsOfItems(std::span<const std::string> keys) {
    std::vector<int> controls;
    for (const ItemBox& box : kItemBoxes) {
        if (std::find(keys.begin(), keys.end(), box.cliKey) != keys.end())
            controls.push_back(box.controlId);
    }
    return GroupsOfBoxes(controls);
}

std::vector<ElementRef> GroupElements(download::GroupSet groups) {
    std::vector<ElementRef> out;
    for (size_t g = 0; g < groups.size() && g < download::kParamGroupCount; ++g) {
        if (!groups.test(g)) continue;
        const download::DownloadGroup& group = download::kDownloadGroups[g];
        for (int i = 0; i < group.count; ++i) {
            const char* name = group.names[i];
            model::ParamItem item;
            if (!name || !model::LookupParam(name, item)) continue;
            const model::Param param = group.params[i];
            if (model::LabelOf(param, 0).empty() && model::LabelOf(param, 1).empty()) continue;
            for (uint32_t r = 0; r < item.rows; ++r) {
                for (uint32_t c = 0; c < item.cols; ++c) out.push_back({name, r, c});
            }
        }
    }
    return out;
}

bool RememberSavedFrom(const std::string& newSite, const std::string& templateSite) {
    std::vector<office::TemplateItem> items;
    for (const ItemBox& box : kItemBoxes) {
        const std::string key[] = {box.cliKey};
        items.push_back({box.cliKey, GroupsOfItems(key), templateSite});
    }
    return office::RememberTemplate(newSite, items);
}

std::string TemplateNotRememberedMessage(const std::string& newSite) {
    return "站点已另存，但无法记下它的模板（" + std::string(office::kTemplateFileName) + "）：" +
           platform::WithFileReason(newSite);
}

CopyResult CopyElements(const std::string& imagePath, std::span<const uint8_t> source,
                        std::span<const ElementRef> elements, bool trial) {
    CopyResult result;
    // The differences are said in the installer's words, names among them.
    if (!model::TextCodecAvailable()) {
        result.failure = model::kTextCodecMissingMessage;
        return result;
    }
    // A file open for writing is not read back, so the image is read first, as an
    // editor loads before it saves, and opened again to be written.
    model::WholeImage whole = model::ReadWholeImage(imagePath);
    if (whole.status != model::ImageStatus::Ok) {
        result.failure = model::ImageStatusMessage(whole.status);
        return result;
    }
    const std::vector<uint8_t> before = std::move(whole.bytes);
    model::ConfigImage image;
    if (!trial && !image.OpenWrite(imagePath)) {
        result.failure = editors::ImageOpenFailure(image);
        return result;
    }
    std::vector<uint8_t> after = before;
    // Two ticked differences may share an element (a linkage's device and point): it is
    // taken once.
    std::vector<ElementRef> unique(elements.begin(), elements.end());
    auto key = [](const ElementRef& e) { return std::tie(e.name, e.row, e.col); };
    std::sort(unique.begin(), unique.end(),
              [&](const ElementRef& a, const ElementRef& b) { return key(a) < key(b); });
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    model::ParamItem item;
    std::string_view looked;
    bool found = false;
    for (const ElementRef& e : unique) {
        if (e.name != looked) {
            looked = e.name;
            found = model::LookupParam(e.name, item);
        }
        if (!found || e.row >= item.rows || e.col >= item.cols) continue;
        const std::vector<uint8_t> theirs = ElementOf(source, item, e);
        const std::vector<uint8_t> mine = ElementOf(before, item, e);
        if (theirs == mine) continue;
        const Stored stored = StoreThroughEditor(e, theirs);
        if (stored.refusal) {
            result.refused.push_back(SubjectOf(source, e) + ": " + stored.refusal);
            continue;
        }
        if (stored.bytes == mine) continue;
        const size_t at = model::ElementOffset(item, e.row, e.col);
        if (after.size() < at + stored.bytes.size()) after.resize(at + stored.bytes.size(), 0);
        std::copy(stored.bytes.begin(), stored.bytes.end(),
                  after.begin() + static_cast<std::ptrdiff_t>(at));
        if (!trial && !image.WriteElement(item, e.row, e.col, stored.bytes)) {
            image.Close();
            result.failure = model::ImageStatusMessage(model::ImageStatus::IoFailed);
            return result;
        }
    }
    // The file buffers its writes, so a full disk may only show when it is closed.
    if (!trial && !image.Close()) {
        result.failure = model::ImageStatusMessage(model::ImageStatus::IoFailed);
        return result;
    }
    result.changed =
        documents::DiffSides(documents::ImageSide(before), documents::ImageSide(after));
    return result;
}

std::string CopiedFromWhat(const std::string& source, size_t changed) {
    return "从 " + source + " 复制 " + std::to_string(changed) + " 项";
}

CopyResult CopyIntoSite(const std::string& folder, std::span<const uint8_t> source,
                        std::span<const ElementRef> elements, const std::string& sourceName,
                        bool trial) {
    const model::Site site(folder);
    if (trial) return CopyElements(site.Image(), source, elements, true);
    const documents::VersionResult kept = documents::KeepCurrent(site);
    CopyResult result = CopyElements(site.Image(), source, elements, false);
    result.historyMessage = kept.message;
    if (!result.failure.empty() || result.changed.empty()) return result;
    const documents::VersionResult made =
        documents::RecordVersion(site, CopiedFromWhat(sourceName, result.changed.size()),
                                 result.changed);
    if (!made.message.empty()) result.historyMessage = made.message;
    return result;
}

CopyResult CopyItemsInto(const std::string& folder, std::span<const uint8_t> source,
                         std::span<const std::string> items, const std::string& rememberedSource,
                         const std::string& sourceName, bool trial) {
    const std::vector<ElementRef> elements = GroupElements(GroupsOfItems(items));
    CopyResult result = CopyIntoSite(folder, source, elements, sourceName, trial);
    // A site is no template of its own.
    if (!result.failure.empty() || trial || rememberedSource.empty() ||
        platform::folders::Normalized(folder) == platform::folders::Normalized(rememberedSource))
        return result;
    std::vector<office::TemplateItem> remembered;
    for (const std::string& key : items) {
        const std::string one[] = {key};
        remembered.push_back({key, GroupsOfItems(one), rememberedSource});
    }
    if (!office::RememberTemplate(folder, remembered)) {
        result.failure =
            platform::WithFileReason(std::string("无法记下模板：") + office::kTemplateFileName);
    }
    return result;
}

}  // namespace app
