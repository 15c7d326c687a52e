// The mod check's findings window and the packing that the create dialog asks for.
#include "mods/mod_dialogs.h"

#include "install/gamedir.h"
#include "mods/mods.h"
#include "resources/ids.h"

UiHandle hwndModCheckDlg = 0; // the open findings window; see mod_dialogs.h

namespace {

// Puts the current directory back when the work that loads files is done.
struct KeepCurrentDir {
    std::string saved = GetCurrentDir();
    ~KeepCurrentDir() {
        if (!saved.empty()) SetCurrentDir(saved);
    }
};

// The kind of a finding in the interface language (strings 40110..40126, in the order of XliFindingKind).
std::string KindInWords(XliFindingKind kind) {
    return LoadStringA(40110 + static_cast<unsigned>(kind));
}

// UTF-8 text as the 8-bit text that the window shows.
std::string Shown(const std::string& utf8) {
    return Utf8ToAnsiForDisplay(utf8);
}

// One line of the findings list: kind, file, entry (empty for the file as a whole), the game's side.
std::string FindingLine(const XliFinding& f) {
    std::string game;
    for (const std::string& g : f.game)
        game += (game.empty() ? "" : ", ") + g;
    return KindInWords(f.kind) + "\t" + Shown(f.file) + "\t" + (f.entry > 0 ? std::to_string(f.entry) : "") +
           "\t" + Shown(game);
}

void ShowFindings(UiHandle owner, const std::vector<XliFinding>& findings) {
    if (UiIsWindow(hwndModCheckDlg)) UiEndDialog(hwndModCheckDlg, kUiIdCancel);
    hwndModCheckDlg = UiCreateDialog(kResModCheckDialog, owner, ModCheckDlg, true);
    if (!hwndModCheckDlg) return;
    for (const XliFinding& f : findings)
        UiListAdd(hwndModCheckDlg, kIdModFindings, FindingLine(f));
    UiShowWindow(hwndModCheckDlg);
}

// The box for a folder that cannot be a mod: the reason and the folder.
void RefuseModDir(UiHandle owner, ModDirProblem problem, const std::string& nativeModDir) {
    const unsigned text = IsModDirUsageProblem(problem)                                            ? 40103
                          : problem == ModDirProblem::Empty || problem == ModDirProblem::NoXliFile ? 40104
                                                                                                   : 40105;
    UiMessageBox(owner, LoadStringA(text) + "\n" + Shown(nativeModDir), LoadStringA(40100),
                 MsgIcon::Exclamation);
}

} // namespace

std::intptr_t ModCheckDlg(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    if (message == kUiMsgInitDialog) {
        // Each column under its heading of template 1100 (the headings' x less the list's).
        UiListSetTabStops(hDlg, kIdModFindings, {118, 258, 296});
        UiSetCaption(hDlg, LoadStringA(40100));
        return 1;
    }
    if (message != kUiMsgCommand) return 0;
    const unsigned id = UiLoWord(wParam);
    if (id != kUiIdOk && id != kUiIdCancel) return 0;
    hwndModCheckDlg = 0;
    UiEndDialog(hDlg, static_cast<std::intptr_t>(id));
    return 1;
}

void RunModCheck(UiHandle owner) {
    if (VekDir.empty()) return;
    std::string nativeGame = DiskPath(VekDir);
    // The browser opens beside the game directory, where mods are usually made.
    std::string start = nativeGame, name;
    if (start.size() > 1 && start.back() == '/') start.pop_back();
    std::string parent;
    SplitPath(start, parent, name);
    std::string chosen = parent;
    if (!UiBrowseForFolder(owner, LoadStringA(40102), chosen,
                           [](const std::string&) { return UiFolderStatus{}; }))
        return;
    const ModDirProblem problem = GetModDirProblem(nativeGame, chosen);
    if (problem != ModDirProblem::None) {
        RefuseModDir(owner, problem, chosen);
        return;
    }
    std::string ansiMod;
    if (!NativeToAnsiPath(chosen, ansiMod)) {
        ShowPathRefusal(chosen);
        return;
    }
    if (ansiMod.back() != '/') ansiMod += '/';
    std::vector<XliFinding> findings;
    {
        KeepCurrentDir keep;
        findings = CheckModAgainstGame(VekDir, ansiMod);
    }
    if (findings.empty())
        UiMessageBox(owner, LoadStringA(40101), LoadStringA(40100), MsgIcon::None);
    else
        ShowFindings(owner, findings);
}

bool PackXliFileAsZip(UiHandle owner, const std::string& ansiGameDir, const std::string& xliName) {
    std::string nativeDir = DiskPath(ansiGameDir);
    if (nativeDir.size() > 1 && nativeDir.back() == '/') nativeDir.pop_back();
    UiSaveFileRequest request;
    request.owner = owner;
    request.title = LoadStringA(40130);
    request.filterName = LoadStringA(40131);
    request.patterns = {"*.zip"};
    std::string parent, dirName;
    SplitPath(nativeDir, parent, dirName);
    request.initialDir = parent;
    const std::string nativeName = AnsiToUtf8(xliName);
    request.initialName = nativeName.substr(0, nativeName.size() - 4) + ".zip";
    std::string out;
    if (!UiGetSaveFileName(request, out)) return false;
    if (!IsZipPackPath(out)) out += ".zip";

    ModPackPlan plan;
    {
        KeepCurrentDir keep;
        plan = PlanModPack(ansiGameDir, xliName);
    }
    const std::string caption = LoadStringA(40000);
    if (!plan.error.empty()) {
        UiMessageBox(owner, LoadStringA(40132) + "\n" + Shown(plan.error), caption, MsgIcon::Stop);
        return false;
    }
    if (!plan.missing.empty()) {
        std::string text = LoadStringA(40133);
        for (const ModPackMissing& m : plan.missing)
            text += "\n" + Shown(m.file + " (" + m.why + "): " + m.model);
        UiMessageBox(owner, text, caption, MsgIcon::Stop);
        return false;
    }
    const std::string why = WriteModPack(plan, out);
    if (!why.empty()) {
        UiMessageBox(owner, LoadStringA(40132) + "\n" + Shown(why), caption, MsgIcon::Stop);
        return false;
    }
    UiMessageBox(owner, LoadStringA(40134) + "\n" + Shown(out), caption, MsgIcon::None);
    return true;
}
