// Signing requests: the rows of table `job` that ask the fiscal signing
// service to sign a settled bill (task 1), a cancellation (task 4) or an
// order round (task 5). This is the one writer of `job`; whether signing is
// active (`tse_active`) is the caller's decision, and the caller commits.
#pragma once

#include "core/context.h"

namespace tl {

enum class SigningTask : int {
    bill = 1,          // receipt and split part of a settled bill
    cancellation = 4,  // order_no carries the cancelled position's posi
    order = 5,         // an order round of the receipt
};

struct SigningRequest {
    SigningTask task = SigningTask::bill;
    long long receipt_no = 0;
    long long split_no = 0;
    long long order_no = 0;
};

// Inserts the `job` row under the next value of generator `jobid`, which
// becomes `dispatch.current_jobid` and is returned. The station's
// `pc_number` names the requesting till. Does not commit.
long long request_signing(Context& ctx, const SigningRequest& request);

}  // namespace tl
