// trellan_rcjoin: writes the window resource file of a resource module, "<library>.rc.json", at
// build time from the resource files given (dialogs, menus, accelerators and pictures; a later
// file's entry of the same id wins) and the picture manifests painted into "<library>.res/".
//
//   trellan_rcjoin OUTPUT.rc.json RES-FOLDER-NAME [--family NAME] [--pictures MANIFEST]...
//                 [--own-pictures MANIFEST]... [RESOURCE-FILE]... [--own RESOURCE-FILE]...
//
// Picture files named by a resource file are made absolute; painted pictures are named relative
// to the output ("<RES-FOLDER-NAME>/bitmap/<id>.bmp"). A resource file's own entry wins over a
// painted picture of the same id. Files after --own belong to one deliverable each: a dialog,
// menu or accelerator id that one of them gives and another file gives too is an error. Of the
// manifests, a later --pictures one replaces an earlier one's picture of the same id (a package
// over the frame's); a picture of an --own-pictures manifest (a deliverable's) that another
// manifest gives too is an error.
//
// Beyond the module's runtime format, a source control may carry:
//   "family": {"wren": {"text": ..., "image": ...}, "heron": {...}}  what differs per product
//      family; the entry of --family NAME is applied, the field never reaches the output;
//   "kind": "indicator"  the shared error indicator: a hidden picture of the manifests' "mark"
//      drawing (its rect as given).
// Every picture or icon control must name its picture ("image", the one it shows until its page
// shows another), and the picture must be in the joined module, or the join fails.
#include "PictureManifest.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

struct Joined {
    std::map<long, json> dialogs, menus, accelerators;
    std::map<std::string, std::string> ownerOf;  // "dialogs:3701" -> the first file that gave it
    std::map<std::string, std::pair<std::string, bool>> painter;  // "bitmap:160" -> manifest, own
    json bitmaps = json::object(), icons = json::object(), cursors = json::object();
    std::string indicator;  // bitmap id of the "mark" drawing, "" when no manifest has one
};

std::string Absolute(const fs::path& folder, const std::string& file)
{
    fs::path p(file);
    return p.is_absolute() ? file : (folder / p).lexically_normal().string();
}

bool ReadManifest(const std::string& path, bool own, const std::string& resFolder, Joined& out)
{
    std::vector<manifest::Picture> pictures;
    std::string why;
    if (!manifest::Read(path, pictures, why)) {
        std::fprintf(stderr, "trellan_rcjoin: %s\n", why.c_str());
        return false;
    }
    for (const manifest::Picture& p : pictures) {
        auto [at, added] = out.painter.emplace(p.kind + ":" + p.id, std::make_pair(path, own));
        if (!added && (own || at->second.second)) {
            std::fprintf(stderr, "trellan_rcjoin: %s:%d: %s %s is also given by %s\n", path.c_str(), p.line,
                         p.kind.c_str(), p.id.c_str(), at->second.first.c_str());
            return false;
        }
        at->second = {path, own};
        const std::string file = resFolder + "/" + manifest::PictureFile(p);
        if (p.kind == "icon") {
            out.icons[p.id] = json::array({file});
            continue;
        }
        out.bitmaps[p.id] = file;
        if (p.drawing == "mark")
            out.indicator = p.id;
    }
    return true;
}

bool ReadResources(const std::string& path, bool own, Joined& out)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "trellan_rcjoin: cannot read %s\n", path.c_str());
        return false;
    }
    json doc;
    try {
        doc = json::parse(in);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trellan_rcjoin: %s: %s\n", path.c_str(), e.what());
        return false;
    }
    if (!doc.is_object()) {
        std::fprintf(stderr, "trellan_rcjoin: %s: not a resource file\n", path.c_str());
        return false;
    }
    const fs::path folder = fs::absolute(fs::path(path)).parent_path();
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        std::map<long, json>* byId = key == "dialogs" ? &out.dialogs
                                     : key == "menus" ? &out.menus
                                     : key == "accelerators" ? &out.accelerators
                                                             : nullptr;
        if (byId && it->is_array()) {
            for (const json& item : *it) {
                if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer()) {
                    std::fprintf(stderr, "trellan_rcjoin: %s: an entry of \"%s\" without an id\n", path.c_str(),
                                 key.c_str());
                    return false;
                }
                const long id = item["id"].get<long>();
                auto [at, added] = out.ownerOf.emplace(key + ":" + std::to_string(id), path);
                if (!added && own) {
                    std::fprintf(stderr, "trellan_rcjoin: %s: %s %ld is also given by %s\n", path.c_str(),
                                 key.c_str(), id, at->second.c_str());
                    return false;
                }
                (*byId)[id] = item;
            }
        } else if ((key == "bitmaps" || key == "icons" || key == "cursors") && it->is_object()) {
            json& into = key == "bitmaps" ? out.bitmaps : key == "icons" ? out.icons : out.cursors;
            for (auto p = it->begin(); p != it->end(); ++p) {
                json value = *p;
                if (value.is_string())
                    value = Absolute(folder, value.get<std::string>());
                else if (value.is_array())
                    for (json& f : value)
                        if (f.is_string())
                            f = Absolute(folder, f.get<std::string>());
                if (value.is_object() && value.contains("file") && value["file"].is_string())
                    value["file"] = Absolute(folder, value["file"].get<std::string>());
                into[p.key()] = value;
            }
        } else {
            std::fprintf(stderr, "trellan_rcjoin: %s: unknown field \"%s\"\n", path.c_str(), key.c_str());
            return false;
        }
    }
    return true;
}

// Applies the family's overrides and expands indicators in every control of the dialogs, then
// checks that each picture a control shows is in the module. False with the reason on stderr.
bool Finish(Joined& joined, const std::string& family)
{
    for (auto& [id, dialog] : joined.dialogs) {
        if (!dialog.contains("controls") || !dialog["controls"].is_array())
            continue;
        for (json& control : dialog["controls"]) {
            if (!control.is_object())
                continue;
            const std::string where = "dialog " + std::to_string(id) + ", control " +
                                      (control.contains("id") ? control["id"].dump() : std::string("-1"));
            if (control.contains("family")) {
                const json& overrides = control["family"];
                if (!overrides.is_object()) {
                    std::fprintf(stderr, "trellan_rcjoin: %s: \"family\" is not an object\n", where.c_str());
                    return false;
                }
                for (auto f = overrides.begin(); f != overrides.end(); ++f) {
                    if (f.key() != "wren" && f.key() != "heron") {
                        std::fprintf(stderr, "trellan_rcjoin: %s: unknown family \"%s\"\n", where.c_str(),
                                     f.key().c_str());
                        return false;
                    }
                    if (!f->is_object()) {
                        std::fprintf(stderr, "trellan_rcjoin: %s: a family entry is not an object\n", where.c_str());
                        return false;
                    }
                    for (auto v = f->begin(); v != f->end(); ++v)
                        if (v.key() != "text" && v.key() != "image") {
                            std::fprintf(stderr, "trellan_rcjoin: %s: a family overrides only text and image, not \"%s\"\n",
                                         where.c_str(), v.key().c_str());
                            return false;
                        }
                }
                if (overrides.contains(family))
                    for (auto v = overrides[family].begin(); v != overrides[family].end(); ++v)
                        control[v.key()] = *v;
                control.erase("family");
            }
            if (control.value("kind", "") == "indicator") {
                if (joined.indicator.empty()) {
                    std::fprintf(stderr, "trellan_rcjoin: %s: an indicator, but no manifest paints the \"mark\"\n",
                                 where.c_str());
                    return false;
                }
                control["kind"] = "picture";
                control["image"] = std::stol(joined.indicator);
                json style = control.value("style", json::array());
                if (!style.is_array())
                    style = json::array({style});
                style.push_back("hidden");
                control["style"] = style;
            }
            const std::string kind = control.value("kind", "");
            if ((kind == "picture" || kind == "icon") && !control.contains("image")) {
                std::fprintf(stderr, "trellan_rcjoin: %s: a %s that names no picture\n", where.c_str(), kind.c_str());
                return false;
            }
            if (kind == "picture" || kind == "icon") {
                const std::string image = control["image"].dump();
                const json& table = kind == "picture" ? joined.bitmaps : joined.icons;
                if (!table.contains(image)) {
                    std::fprintf(stderr, "trellan_rcjoin: %s: %s %s is not in the module\n", where.c_str(),
                                 kind == "picture" ? "bitmap" : "icon", image.c_str());
                    return false;
                }
            }
        }
    }
    return true;
}

json Values(const std::map<long, json>& byId)
{
    json list = json::array();
    for (const auto& [id, item] : byId)
        list.push_back(item);
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: trellan_rcjoin OUTPUT RES-FOLDER-NAME [--family NAME] [--pictures MANIFEST]... "
                             "[--own-pictures MANIFEST]... [FILE]... [--own FILE]...\n");
        return 2;
    }
    const std::string output = argv[1], resFolder = argv[2];
    Joined joined;
    std::string family = "wren";
    std::vector<std::pair<std::string, bool>> files;  // file, own
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--pictures" || arg == "--own-pictures") && i + 1 < argc) {
            if (!ReadManifest(argv[++i], arg == "--own-pictures", resFolder, joined))
                return 1;
        } else if (arg == "--family" && i + 1 < argc) {
            family = argv[++i];
        } else if (arg == "--own" && i + 1 < argc) {
            files.emplace_back(argv[++i], true);
        } else {
            files.emplace_back(arg, false);
        }
    }
    for (const auto& [f, own] : files)
        if (!ReadResources(f, own, joined))
            return 1;
    if (!Finish(joined, family))
        return 1;
    json out = json::object();
    if (!joined.dialogs.empty())
        out["dialogs"] = Values(joined.dialogs);
    if (!joined.menus.empty())
        out["menus"] = Values(joined.menus);
    if (!joined.accelerators.empty())
        out["accelerators"] = Values(joined.accelerators);
    if (!joined.bitmaps.empty())
        out["bitmaps"] = joined.bitmaps;
    if (!joined.icons.empty())
        out["icons"] = joined.icons;
    if (!joined.cursors.empty())
        out["cursors"] = joined.cursors;
    const std::string temp = output + ".tmp";
    {
        std::ofstream f(temp);
        f << out.dump(1) << "\n";
        if (!f) {
            std::fprintf(stderr, "trellan_rcjoin: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(temp, output, ec);
    if (ec) {
        std::fprintf(stderr, "trellan_rcjoin: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
