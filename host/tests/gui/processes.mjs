// Child processes of a test and what /proc says about processes: started
// ones are stopped by the test that started them, and any still running when
// Node exits are killed.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';

const STOP_GRACE_MS = 5_000;
const running = new Set();

process.on('exit', () => {
  for (const child of running) child.kill('SIGKILL');
});

/**
 * Starts `command`; its standard error goes to the test's output. Extra
 * stdio entries (from fd 3 on) are passed through.
 * @param {string} command
 * @param {string[]} argv
 * @param {{env?: NodeJS.ProcessEnv, extraStdio?: ('pipe' | 'ignore' | 'inherit')[]}} [options]
 */
export async function start(command, argv, { env = process.env, extraStdio = [] } = {}) {
  const child = spawn(command, argv, { env, stdio: ['ignore', 'ignore', 'inherit', ...extraStdio] });
  try {
    await once(child, 'spawn');
  } catch (e) {
    throw new Error(`cannot start ${command}: ${e.message}`, { cause: e });
  }
  running.add(child);
  child.on('exit', () => running.delete(child));
  return child;
}

// Asks a started process to end (SIGTERM), kills it if it is still there
// after a grace period, and waits until it is gone.
export async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = once(child, 'exit');
  child.kill('SIGTERM');
  const kill = setTimeout(() => child.kill('SIGKILL'), STOP_GRACE_MS);
  await exited;
  clearTimeout(kill);
}

export function isRunning(pid) {
  try {
    return !/\) [ZX] /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

export function childrenOf(pid) {
  const children = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const list = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
    if (list) children.push(...list.split(/\s+/).map(Number));
  }
  return children;
}

export function executableOf(pid) {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

// Running processes whose environment names `dataHome` as XDG_DATA_HOME:
// everything started on one test's profile (the program, WebKit's helper
// processes), wherever it was started from.
export function processesOfProfile(dataHome) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const pid = Number(entry);
    try {
      const environ = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (environ.includes(`XDG_DATA_HOME=${dataHome}`) && isRunning(pid)) found.push(pid);
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

// The instances of `program` on one test's profile.
export function instancesOf(program, dataHome) {
  return processesOfProfile(dataHome).filter((pid) => executableOf(pid) === program);
}

// Ends every process still running on a profile: SIGTERM, then SIGKILL after
// the grace period, and waits until all are gone.
export async function endProfile(dataHome) {
  const pids = processesOfProfile(dataHome);
  const signal = (name) => {
    for (const pid of pids) {
      try {
        process.kill(pid, name);
      } catch {
        // already gone
      }
    }
  };
  signal('SIGTERM');
  const deadline = Date.now() + STOP_GRACE_MS;
  while (pids.some(isRunning)) {
    if (Date.now() > deadline) {
      signal('SIGKILL');
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  while (pids.some(isRunning)) await new Promise((resolve) => setTimeout(resolve, 50));
}
