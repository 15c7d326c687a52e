// The model browser panel: two lists and the value fields of the chosen model.
#include "dialogs/dialogs.h"

#include "install/gamedir.h"
#include "viewer/viewer.h"

#include <charconv>
#include <type_traits>

namespace {

// "%f" of the C library in the C locale: six decimals and a point, whatever the process locale.
std::string FormatFloat(float value) {
    // Fixed notation with six decimals, even for the largest float (39 digits plus the point and
    // decimals), fits in 64 characters. If the conversion fails, the result is an empty string.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                            std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// Returns nullptr for any index outside the vector, including -1 from a list with no selection.
const xlimodels* Entry(const Catalogue& xliFileStruct, int index) {
    if (index < 0 || index >= static_cast<int>(xliFileStruct.size())) return nullptr;
    return &xliFileStruct[static_cast<std::size_t>(index)];
}

} // namespace

// Only appends, so callers must reset the list first unless it is freshly created.
void IniXliCB_XLI(UiHandle hDlg, const Catalogue& xliFileStruct) {
    for (const xlimodels& entry : xliFileStruct)
        UiListAdd(hDlg, kIdXliList, entry.xliFile);
    UiListSetSel(hDlg, kIdXliList, 0);
}

void IniXliCB_X_FILE(UiHandle hDlg, const Catalogue& xliFileStruct, int i) {
    if (const xlimodels* entry = Entry(xliFileStruct, i))
        for (const xlimodel& m : entry->Models)
            UiListAdd(hDlg, kIdXFileList, m.XFile);
    UiListSetSel(hDlg, kIdXFileList, 0);
}

void WriteModelValues(UiHandle hDlg, const xlimodel& Model) {
    UiSetItemText(hDlg, kIdModelXliFile, Model.xliFile);
    UiSetItemText(hDlg, kIdModelName, Model.DispName);
    UiSetItemText(hDlg, kIdModelId, std::to_string(Model.ID));
    UiSetItemText(hDlg, kIdScaleField, FormatFloat(Model.Scale));
    UiSetItemText(hDlg, kIdModelType, Model.VekType);
    // The four values of the model's class, each under its label (40004.. for objects, 40008.. for vehicles).
    const int labels[4] = {kIdClassLabel1, kIdClassLabel2, kIdClassLabel3, kIdClassLabel4},
              values[4] = {kIdClassValue1, kIdClassValue2, kIdClassValue3, kIdClassValue4};
    // The four class values are read from entries 5 to 8 of the field table of the model's class.
    const XliField* fields = GetXliEntryFields(Model.isObject);
    for (int i = 0; i < 4; ++i) {
        // Objects use label strings 40004 to 40007 and vehicles use 40008 to 40011, so the labels
        // change together with the values.
        UiSetItemText(hDlg, labels[i], LoadStringA((Model.isObject ? 40004 : 40008) + i));
        // Turns each field into text: strings as they are, floats through FormatFloat, and other
        // values through std::to_string.
        UiSetItemText(hDlg, values[i], VisitXliField(Model, fields[5 + i], [](const auto& value) {
                          using T = std::decay_t<decltype(value)>;
                          if constexpr (std::is_same_v<T, std::string>)
                              return value;
                          else if constexpr (std::is_same_v<T, float>)
                              return FormatFloat(value);
                          else
                              return std::to_string(value);
                      }));
    }
}

void IniXLIInfoDlgValues(UiHandle hDlg, const Catalogue& xliFileStruct, std::int32_t numObjects) {
    // Reads both list selections, so the lists must be filled before this is called.
    const xlimodels* entry = Entry(xliFileStruct, UiListGetSel(hDlg, kIdXliList));
    if (!entry) return; // a catalogue without entries: nothing to show
    const int m = UiListGetSel(hDlg, kIdXFileList);
    // Requires NumModels to be positive and the selection to lie inside Models. Otherwise the
    // value fields are not written and keep their earlier text.
    if (entry->NumModels > 0 && m >= 0 && m < static_cast<int>(entry->Models.size()))
        WriteModelValues(hDlg, entry->Models[static_cast<std::size_t>(m)]);
    // The three counts are written even when no model is shown.
    UiSetItemText(hDlg, kIdEntryNumXli, std::to_string(entry->NumXLI));
    UiSetItemText(hDlg, kIdNumObjects, std::to_string(numObjects));
    UiSetItemText(hDlg, kIdEntryNumModels, std::to_string(entry->NumModels));
}

// Order matters here: IniXLIInfoDlgValues reads the selections that the two list fills have just
// set.
void FillModelPanel(UiHandle hDlg, const Catalogue& xliFileStruct, std::int32_t numObjects) {
    IniXliCB_XLI(hDlg, xliFileStruct);
    IniXliCB_X_FILE(hDlg, xliFileStruct, 0);
    IniXLIInfoDlgValues(hDlg, xliFileStruct, numObjects);
}

bool HandleModelPanelCommand(UiHandle hDlg, std::uintptr_t wParam, const Catalogue& xliFileStruct,
                             std::int32_t numObjects) {
    // Only selection-change notifications belong to the panel. Returning false for buttons and
    // other notifications lets the calling procedure handle them.
    if (UiHiWord(wParam) != kUiNotifySelChange) return false;
    if (UiLoWord(wParam) == static_cast<unsigned>(kIdXliList)) {
        // The model list is emptied first, because IniXliCB_X_FILE only appends.
        UiListReset(hDlg, kIdXFileList);
        IniXliCB_X_FILE(hDlg, xliFileStruct, UiListGetSel(hDlg, kIdXliList));
        IniXLIInfoDlgValues(hDlg, xliFileStruct, numObjects);
        return true;
    }
    if (UiLoWord(wParam) == static_cast<unsigned>(kIdXFileList)) {
        IniXLIInfoDlgValues(hDlg, xliFileStruct, numObjects);
        return true;
    }
    return false;
}

// Each list is reset before it is refilled. Without the reset, the new catalogue's lines would
// follow the old ones.
void RefillModelPanel(UiHandle hDlg, const Catalogue& xliFileStruct, std::int32_t numObjects) {
    UiListReset(hDlg, kIdXliList);
    IniXliCB_XLI(hDlg, xliFileStruct);
    UiListReset(hDlg, kIdXFileList);
    IniXliCB_X_FILE(hDlg, xliFileStruct, 0);
    IniXLIInfoDlgValues(hDlg, xliFileStruct, numObjects);
}

void SetXFilesDirCurrent() {
    SetCurrentDir(VekDir + "scenes\\xfiles");
}

void ShowPanelModel(UiHandle hDlg) {
    const int m = UiListGetSel(hDlg, kIdXFileList);
    if (m < 0) return; // no model chosen (an empty catalogue or an entry without models)
    const std::string xFile = UiListGetText(hDlg, kIdXFileList, m);
    // Passes the scale field's current text, so a scale typed by the user is used instead of the
    // model's stored value.
    LoadModel(xFile, UiGetItemText(hDlg, kIdScaleField), VekDir + "scenes\\xfiles");
}

std::intptr_t PanelDialogProc(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam,
                              const Catalogue& xliFileStruct, std::int32_t numObjects, unsigned captionId,
                              UiHandle& handle) {
    if (message == kUiMsgInitDialog) {
        SetXFilesDirCurrent();
        FillModelPanel(hDlg, xliFileStruct, numObjects);
        if (captionId != 0) UiSetCaption(hDlg, LoadStringA(captionId));
        return 1;
    }
    if (message != kUiMsgCommand) return 0;
    // Panel selection changes are handled before the button IDs are examined.
    if (HandleModelPanelCommand(hDlg, wParam, xliFileStruct, numObjects)) return 1;
    const unsigned id = UiLoWord(wParam);
    if (id == kUiIdOk || id == kUiIdCancel) {
        // Clearing the caller's handle before the dialog ends lets that dialog's open function
        // create it again.
        handle = 0;
        UiEndDialog(hDlg, static_cast<std::intptr_t>(id));
        return 1;
    }
    if (id == static_cast<unsigned>(kIdShowModel)) {
        ShowPanelModel(hDlg);
        return 1;
    }
    return 0;
}
