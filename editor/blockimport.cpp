#include "editor/blockimport.h"

#include <string>

#include "editor/dialogs.h"
#include "tileset/tileset.h"
#include "platform/host/files.h"
#include "screen/editorscreen.h"
#include "screen/mouse.h"

namespace blockimport {

namespace {
constexpr const char* BlockSuffix = ".bkl";
}  // namespace

void ImportBlock() {
    tileset::Tile& tile = tileset::Current();
    const tileset::Tile backup = tile;

    // The set-name field edits the block's name for the time of the import.
    const std::string savedName = tileset::SetName;
    tileset::SetName = tileset::BlockName;
    dialogs::EditSetName();

    // Opened for reading only, as the set file is; a missing file (or one
    // that is not a regular file) reads nothing and says nothing, and a
    // short one gives what it holds.
    host::files::File file;
    if (host::files::OpenReadOnly(host::files::AsThePcFindsIt(tileset::SetName + BlockSuffix), file) == 0) {
        std::size_t got = 0;
        host::files::Read(file, tile.data(), tileset::TileBytes, got);
        host::files::Close(file);
    }
    tileset::BlockName = tileset::SetName;
    tileset::SetName = savedName;

    editorscreen::DrawTileViews();
    mouse::RefreshScreen();
    if (!dialogs::Confirm("This")) {
        tile = backup;
        editorscreen::DrawTileViews();
    }
    const mouse::Rect& field = editorscreen::SetNameField.box;
    editorscreen::FillRect(field.x1, field.y1, field.x2, field.y2, editorscreen::PanelColour);
    editorscreen::DrawSetName();
    mouse::RefreshScreen();
}

}  // namespace blockimport
