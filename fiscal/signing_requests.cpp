/*
 * Inserts one `job` row for a signing request under a fresh `jobid` generator value, and leaves
 * that value in dispatch.current_jobid, where start_polling picks it up.
 */
#include "fiscal/signing_requests.h"

#include "db/database.h"

namespace tl {

long long request_signing(Context& ctx, const SigningRequest& request) {
    const long long jobid = ctx.db.generator("jobid");
    ctx.dispatch.current_jobid = jobid;
    ctx.db.execute(
        "insert into job (jobid, tasknr, belegnr, splittnr, bestellnr, pcnr) values "
        "(:jobid, :tasknr, :belegnr, :splittnr, :bestellnr, :pcnr )",
        {{"jobid", jobid},
         {"tasknr", static_cast<int>(request.task)},
         {"belegnr", request.receipt_no},
         {"splittnr", request.split_no},
         {"bestellnr", request.order_no},
         {"pcnr", ctx.settings.pc_number}});
    return jobid;
}

}  // namespace tl
