// The lipids of the leaflets of the model additions, looked up in the lipid table and the
// scattering table installed beside the engine: each part's scattering length with its
// exchangeable hydrogens light and heavy, and its volume.
#pragma once

#include "engine/components/lipid_table.h"
#include "engine/files/model_additions.h"
#include "scattering/scattering_table.h"

#include <string>

namespace sepdrin {

// Fills the parts of every leaflet of `additions` from the tables. A lipid the table does not
// hold, or a part whose scattering length cannot be made, throws EngineStop with the listing
// line naming the line of the model additions file; so does a table that could not be read.
void resolveLeaflets(ModelAdditions& additions, const LipidTable& lipids, const scattering::ScatteringTable& table);

// The same from the tables installed beside the engine library (or beside the program), read
// once in the process; nothing is read when there is no leaflet.
void resolveLeaflets(ModelAdditions& additions);

// The folder the installed tables are looked for in first: the engine library's.
std::string engineTablesFolder();

}  // namespace sepdrin
