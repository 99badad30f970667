// Reading and writing pelmora.par.
#include "pelmora/core/parameter_file.h"

#include "common/file_io.h"
#include "common/number_reading.h"
#include "common/param_list.h"
#include "platform/paths.h"

#include <cfloat>
#include <cmath>

namespace pelmora {

namespace {

// A number item; nothing when it is missing or is no number (damage, as a missing item is).
std::optional<double> numberItem(common::ParamListReader& reader)
{
    std::optional<std::string> text = reader.numberItemText();
    if (!text)
        return std::nullopt;
    return common::parseNumber(*text);
}

std::optional<std::int16_t> shortItem(common::ParamListReader& reader)
{
    std::optional<double> value = numberItem(reader);
    if (!value)
        return std::nullopt;
    double rounded = std::nearbyint(*value);   // halves to the even neighbour
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

std::optional<float> realItem(common::ParamListReader& reader)
{
    std::optional<double> value = numberItem(reader);
    if (!value || !(std::fabs(*value) <= FLT_MAX))
        return std::nullopt;
    return static_cast<float>(*value);
}

}  // namespace

std::string parameterFilePath(const std::string& workingFolder)
{
    std::string folder = workingFolder;
    while (!folder.empty() && folder.back() == ' ')
        folder.pop_back();
    return platform::joinPath(folder, "pelmora.par");
}

std::string parameterFileText(const MapRecord& record, const MainTexts& texts)
{
    common::ParamListWriter w;
    const AcquisitionSettings& a = record.acquisition;
    for (const std::string* t : {&texts.Text4, &texts.Text5, &texts.Text6, &texts.Text7, &texts.Text12, &texts.Text13})
        w.listText(*t);
    for (std::int16_t v : {a.timeout, a.eoi1, a.eoi2, a.eol, a.pointsX, a.pointsY, a.dmaAddress})
        w.integer(v);
    for (const std::string* t : {&record.dataFolder, &record.dataFileName, &record.saveFolder})
        w.listText(*t);
    for (float v : {record.tof.delay, record.tof.channelWidth, record.tof.distance})
        w.number(v);
    w.integer(a.memoryOffset);
    w.integer(a.shiftChoice);
    return w.bytes();
}

bool parseParameterFile(const std::string& bytes, MapRecord& record, MainTexts& texts)
{
    common::ParamListReader reader(bytes);
    MainTexts t = texts;
    AcquisitionSettings a;
    std::string folders[3];
    float tof[3] = {};

    for (std::string* target : {&t.Text4, &t.Text5, &t.Text6, &t.Text7, &t.Text12, &t.Text13}) {
        std::optional<std::string> item = reader.item();
        if (!item)
            return false;
        *target = *item;
    }
    for (std::int16_t* target : {&a.timeout, &a.eoi1, &a.eoi2, &a.eol, &a.pointsX, &a.pointsY, &a.dmaAddress}) {
        std::optional<std::int16_t> v = shortItem(reader);
        if (!v)
            return false;
        *target = *v;
    }
    for (std::string& folder : folders) {
        std::optional<std::string> item = reader.item();
        if (!item)
            return false;
        folder = *item;
    }
    for (float& value : tof) {
        std::optional<float> v = realItem(reader);
        if (!v)
            return false;
        value = *v;
    }
    for (std::int16_t* target : {&a.memoryOffset, &a.shiftChoice}) {
        std::optional<std::int16_t> v = shortItem(reader);
        if (!v)
            return false;
        *target = *v;
    }

    texts = t;
    record.acquisition = a;
    record.dataFolder = folders[0];
    record.dataFileName = folders[1];
    record.saveFolder = folders[2];
    record.tof = {tof[0], tof[1], tof[2]};
    return true;
}

std::optional<std::string> loadParameterFile(const std::string& workingFolder, MapRecord& record,
                                             MainTexts& texts)
{
    record.workingFolder = workingFolder;
    std::string path = parameterFilePath(workingFolder);
    std::string bytes;
    if (!common::readWholeFile(path, bytes) || !parseParameterFile(bytes, record, texts))
        return "Fichier pelmora.par absent ou incomplet : " + path;
    return std::nullopt;
}

std::optional<std::string> saveParameterFile(const MapRecord& record, const MainTexts& texts)
{
    std::string path = parameterFilePath(record.workingFolder);
    std::string error;
    if (common::replaceFile(path, parameterFileText(record, texts), &error))
        return std::nullopt;
    return "Fichier pelmora.par non \xE9" "crit : " + path + "\r\n" + error;
}

}  // namespace pelmora
