// Writes small NeXus files (HDF5 through the NeXus C library): groups, texts and numeric data
// sets. The example generator and the tests' fixtures make their runs and maps with it.
#pragma once

#include <napi.h>

#include <string>
#include <vector>

namespace common {

class NexusWriter {
public:
    explicit NexusWriter(const std::string& path) { ok_ = NXopen(path.c_str(), NXACC_CREATE5, &handle_) == NX_OK; }
    ~NexusWriter() { close(); }
    NexusWriter(const NexusWriter&) = delete;
    NexusWriter& operator=(const NexusWriter&) = delete;

    // True while every step so far succeeded.
    bool ok() const { return ok_; }
    // Closes the file; false when it or any step before failed.
    bool close()
    {
        if (handle_ && NXclose(&handle_) != NX_OK)
            ok_ = false;
        handle_ = nullptr;
        return ok_;
    }
    // Makes the group and opens it; up() closes it.
    void group(const std::string& name, const std::string& nxClass)
    {
        step(NXmakegroup(handle_, name.c_str(), nxClass.c_str()));
        step(NXopengroup(handle_, name.c_str(), nxClass.c_str()));
    }
    void up() { step(NXclosegroup(handle_)); }
    // A character data set; an empty text is stored as one blank.
    void text(const std::string& name, const std::string& value)
    {
        std::string stored = value.empty() ? std::string(1, ' ') : value;
        int dims[1] = {static_cast<int>(stored.size())};
        put(name, NX_CHAR, dims, 1, stored.data());
    }
    // A numeric data set of NeXus type `type` with the given dimensions, slowest first.
    template <typename T>
    void data(const std::string& name, int type, std::vector<int> dims, const std::vector<T>& values)
    {
        put(name, type, dims.data(), static_cast<int>(dims.size()), values.data());
    }

private:
    void step(int status)
    {
        if (status != NX_OK)
            ok_ = false;
    }
    void put(const std::string& name, int type, int* dims, int rank, const void* values)
    {
        if (!handle_)
            return;
        step(NXmakedata(handle_, name.c_str(), type, rank, dims));
        step(NXopendata(handle_, name.c_str()));
        step(NXputdata(handle_, values));
        step(NXclosedata(handle_));
    }

    NXhandle handle_ = nullptr;
    bool ok_ = false;
};

}  // namespace common
