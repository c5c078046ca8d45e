#pragma once
// Suites acquired from the host by name and version, released when the command is done, on every
// path (the guard's destructor), also when a later step fails or throws.
#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "SPBasic.h"

namespace orvane {

// Marks the suite failure for the host: the display flag and the message, when out_data is given.
void reportMissingSuite(PF_InData* in_data, PF_OutData* out_data);

template <class Suite>
class AcquiredSuite {
public:
    AcquiredSuite(PF_InData* in_data, const char* name, int32 version) : name_(name), version_(version) {
        const void* p = nullptr;
        if (in_data != nullptr && in_data->pica_basicP != nullptr &&
            in_data->pica_basicP->AcquireSuite(name, version, &p) == kSPNoError && p != nullptr) {
            basic_ = in_data->pica_basicP;
            suite_ = static_cast<const Suite*>(p);
        }
    }
    ~AcquiredSuite() {
        if (suite_ != nullptr) basic_->ReleaseSuite(name_, version_);
    }
    AcquiredSuite(const AcquiredSuite&) = delete;
    AcquiredSuite& operator=(const AcquiredSuite&) = delete;

    explicit operator bool() const { return suite_ != nullptr; }
    const Suite* operator->() const { return suite_; }

private:
    const char* name_;
    int32 version_;
    SPBasicSuite* basic_ = nullptr;
    const Suite* suite_ = nullptr;
};

// Acquires the suite or ends the command with A_Err_MISSING_SUITE (thrown, caught at the entry).
template <class Suite>
class RequiredSuite : public AcquiredSuite<Suite> {
public:
    RequiredSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int32 version)
        : AcquiredSuite<Suite>(in_data, name, version) {
        if (!*this) {
            reportMissingSuite(in_data, out_data);
            throw static_cast<PF_Err>(A_Err_MISSING_SUITE);
        }
    }
};

}  // namespace orvane
