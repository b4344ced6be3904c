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
//     expression on refs/tags/), so that a release is never cancelled.
// Needs the yaml package (tools/install-actionlint.sh installs it).
const YAML = require("yaml");

const ARM_LABEL = /\b[a-z0-9.]+(-[a-z0-9.]+)*-arm\b/;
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
  for (const pair of YAML.isMap(jobs) ? jobs.items : []) {
    const job = pair.value;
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
      const uses = get(step, "uses");
      if (!YAML.isScalar(uses) || !String(uses.value).startsWith("actions/upload-artifact@")) continue;
      const overwrite = get(get(step, "with"), "overwrite");
      if (!YAML.isScalar(overwrite) || String(overwrite.value) !== "true") {
        report(uses, "upload-artifact without overwrite: true: a re-run of the job cannot upload its artifact again");
      }
    }
  }
  return errors;
}

module.exports = { check };
