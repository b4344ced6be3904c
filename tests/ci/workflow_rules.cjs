// The project's own rules for its workflows, for what actionlint has no rule
// for. Each stands for a way a run on the hosted runners fails, or fails
// misleadingly, that an edit could bring back unseen:
//   - an ARM runner label only behind a test that the repository is public
//     (github.event.repository.private): GitHub offers those runners to
//     public repositories only, and in a private one the job fails;
//   - every upload-artifact step sets overwrite: true: a re-run is the same
//     run, and its upload of an artifact of the same name fails without it;
//   - the workflow's own permissions grant no write: a job that needs one
//     asks for it;
//   - pushes and pull requests both run it only when pushes are limited to
//     some branches: otherwise a push to a branch with an open pull request
//     runs everything twice;
//   - pushes limited to branches only never run it for a tag, which a job
//     that tests refs/tags/ waits for in vain: the filter names tags too;
//   - a concurrency group is per branch or pull request (it names
//     github.ref), and what cancels a superseded run spares a tag's run (an
//     expression on refs/tags/), so that a release is never cancelled;
//   - a job's results are kept whatever happened: an upload of a results-*
//     artifact runs if: always(), and no step that runs always waits on
//     another step's success, or a job that failed early leaves no row;
//   - no step-level continue-on-error in a job that has a job-level one:
//     the step's turns any failure green, and the job can never show red;
//   - the job that writes a release needs no network job (one whose matrix
//     names the network folder), and where it waits on one through another
//     job, its if: carries a status function, since the implicit success()
//     looks at every job up the chain: the weather would hold the release;
//   - every action is one whose major version is known to run on Node 24
//     (runs.using: node24), as the runners retire Node 20.
// Needs the yaml package (tools/install-actionlint.sh installs it).
const YAML = require("yaml");

const ARM_LABEL = /\b[a-z0-9.]+(-[a-z0-9.]+)*-arm\b/;
// The first major version of each action whose action.yml declares
// runs.using: node24; any major below it runs on Node 20 (upload-artifact v5
// and download-artifact v5 and v6 only allow Node 24). An action not listed
// is not known to run on Node 24: list it once its action.yml says so.
const NODE24_FROM = { "actions/checkout": 5, "actions/upload-artifact": 6, "actions/download-artifact": 7 };
// A status function in a job's if: that replaces the implicit success();
// success() itself looks up the whole chain as the implicit one does.
const STATUS_FUNCTION = /\b(always|cancelled|failure)\(\)/;
const PUBLIC_TEST = "github.event.repository.private";

// The scalars under a node, deep.
function scalars(node, found = []) {
  if (YAML.isScalar(node)) found.push(node);
  else if (YAML.isMap(node)) node.items.forEach((pair) => scalars(pair.value, found));
  else if (YAML.isSeq(node)) node.items.forEach((item) => scalars(item, found));
  return found;
}

function get(map, key) {
  return YAML.isMap(map) ? map.get(key, true) : undefined;
}

function check(text, file) {
  const errors = [];
  const where = (node) => {
    const before = text.slice(0, node && node.range ? node.range[0] : 0).split("\n");
    return { line: before.length, column: before[before.length - 1].length + 1 };
  };
  const report = (node, message) => errors.push({ file, ...where(node), message });

  const doc = YAML.parseDocument(text);
  if (doc.errors.length) return errors;  // actionlint says what is wrong
  const root = doc.contents;

  const permissions = get(root, "permissions");
  if (permissions === undefined) {
    report(root, "the workflow sets no permissions, so its token gets the repository's default, which may write: set permissions: contents: read");
  } else {
    for (const value of scalars(permissions)) {
      if (/write/.test(String(value.value))) {
        report(value, `the workflow's permissions grant "${value.value}" to every job: grant it in the job that needs it`);
      }
    }
  }

  // YAML reads the key "on" as a string; a workflow may also list events.
  const on = get(root, "on");
  const events = YAML.isMap(on) ? on.items.map((pair) => String(pair.key.value ?? pair.key))
    : scalars(on).map((event) => String(event.value));
  const push = get(on, "push");
  const pushFilter = (key) => YAML.isMap(push) && push.has(key);
  const byBranch = pushFilter("branches") || pushFilter("branches-ignore");
  const byTag = pushFilter("tags") || pushFilter("tags-ignore");
  if (events.includes("push") && events.includes("pull_request") && !byBranch) {
    report(on, "push runs on every branch beside pull_request: a push to a branch with an open pull request runs the workflow twice; limit push to branches: [main] (and tags)");
  }
  if (byBranch && !byTag && text.includes("refs/tags/")) {
    report(push, "push is limited to branches and names no tags, so no tag runs the workflow, and a job that tests refs/tags/ never runs: add tags:");
  }
  const concurrency = get(root, "concurrency");
  if (concurrency !== undefined) {
    const group = YAML.isMap(concurrency) ? get(concurrency, "group") : concurrency;
    if (!YAML.isScalar(group) || !/github\.(ref|head_ref)\b/.test(String(group.value))) {
      report(group || concurrency, "the concurrency group names no github.ref: one group for every branch, pull request and tag, where each run cancels or holds another's");
    }
    const cancel = get(concurrency, "cancel-in-progress");
    const spared = YAML.isScalar(cancel) && (cancel.value === false || String(cancel.value) === "false" ||
      (String(cancel.value).includes("${{") && String(cancel.value).includes("refs/tags/")));
    if (cancel !== undefined && !spared) {
      report(cancel, "cancel-in-progress cancels a tag's run too: spare tags with an expression on refs/tags/, such as ${{ !startsWith(github.ref, 'refs/tags/') }}");
    }
  }

  const jobs = get(root, "jobs");
  const jobPairs = YAML.isMap(jobs) ? jobs.items : [];
  const needsOf = (job) => scalars(get(job, "needs")).map((need) => String(need.value));
  const byId = new Map(jobPairs.map((pair) => [String(pair.key.value ?? pair.key), pair.value]));
  const isNetworkJob = (id) =>
    id === "network" || scalars(get(get(byId.get(id), "strategy"), "matrix")).some((v) => String(v.value) === "network");
  const writesContents = (job) => {
    const contents = get(get(job, "permissions"), "contents");
    return YAML.isScalar(contents) && String(contents.value) === "write";
  };
  for (const pair of jobPairs) {
    const job = pair.value;
    const id = String(pair.key.value ?? pair.key);
    if (writesContents(job)) {
      // The jobs it waits on, up the chain.
      const reached = new Set();
      const queue = [...needsOf(job)];
      while (queue.length) {
        const need = queue.shift();
        if (reached.has(need)) continue;
        reached.add(need);
        queue.push(...needsOf(byId.get(need)));
      }
      const condition = get(job, "if");
      const statusChecked = YAML.isScalar(condition) && STATUS_FUNCTION.test(String(condition.value));
      for (const need of needsOf(job).filter(isNetworkJob)) {
        report(get(job, "needs"), `the release job ${id} needs the network job ${need}: a share or a zone would hold the release; let the table carry its results`);
      }
      const far = [...reached].filter((need) => isNetworkJob(need) && !needsOf(job).includes(need));
      if (far.length && !statusChecked) {
        report(get(job, "needs") || pair.key, `the release job ${id} waits on the network job ${far.join(", ")} through another, and its if: has no status function, so the implicit success() holds the release when that job fails: use !cancelled() and test each job that must pass`);
      }
    }
    const jobContinues = get(job, "continue-on-error");
    const condition = get(job, "if");
    const guarded = YAML.isScalar(condition) && String(condition.value).includes(PUBLIC_TEST);
    for (const label of [...scalars(get(job, "runs-on")), ...scalars(get(get(job, "strategy"), "matrix"))]) {
      const text = String(label.value);
      const arm = text.match(ARM_LABEL);
      if (arm && !guarded && !(text.includes("${{") && text.includes(PUBLIC_TEST))) {
        report(label, `runner label "${arm[0]}" is not behind a test of ${PUBLIC_TEST}: private repositories have no such runner, and the job fails there`);
      }
    }
    const steps = get(job, "steps");
    for (const step of YAML.isSeq(steps) ? steps.items : []) {
      const stepContinues = get(step, "continue-on-error");
      if (jobContinues !== undefined && stepContinues !== undefined) {
        report(stepContinues, `a step's continue-on-error in job ${id}, which has its own: the step's turns the job green whatever happens, so it never shows red; keep the job's only`);
      }
      const condition = get(step, "if");
      const text = YAML.isScalar(condition) ? String(condition.value) : "";
      const waitsOn = text.match(/steps\.([\w-]+)\.(outcome|conclusion)\s*==\s*'success'/);
      if (/\balways\(\)/.test(text) && waitsOn) {
        report(condition, `a step that runs always, but only when step ${waitsOn[1]} succeeded: where that step fails, the job leaves nothing of what this step keeps; run it if: always() and let it say what failed`);
      }
      const uses = get(step, "uses");
      if (!YAML.isScalar(uses)) continue;
      const action = String(uses.value);
      const [name, version] = action.split("@");
      if (!name.startsWith("./") && !name.startsWith("docker://")) {
        const major = Number((version || "").replace(/^v/, "").split(".")[0]);
        if (!(name in NODE24_FROM)) {
          report(uses, `action ${action} is not known here to run on Node 24: check its action.yml declares runs.using: node24, and list it in NODE24_FROM`);
        } else if (!(major >= NODE24_FROM[name])) {
          report(uses, `action ${action} runs on Node 20, which the runners are retiring: use ${name}@v${NODE24_FROM[name]}, the first that declares node24`);
        }
      }
      if (!action.startsWith("actions/upload-artifact@")) continue;
      const overwrite = get(get(step, "with"), "overwrite");
      if (!YAML.isScalar(overwrite) || String(overwrite.value) !== "true") {
        report(uses, "upload-artifact without overwrite: true: a re-run of the job cannot upload its artifact again");
      }
      const artifact = get(get(step, "with"), "name");
      if (YAML.isScalar(artifact) && String(artifact.value).startsWith("results-") && text.replace(/^\$\{\{\s*|\s*\}\}$/g, "").trim() !== "always()") {
        report(uses, "an upload of results-* that does not run if: always(): a job that failed before or in its kit would leave no results, and vanish from the table");
      }
    }
  }
  return errors;
}

module.exports = { check };
