// The short ping of a dish-ready alert: a 1 568 Hz sine that swells in 20 ms,
// fades by 180 ms and stops at 200 ms. The audio output is made on first use;
// while the platform holds it suspended (no tap yet) the ping is skipped, and
// no failure of sound ever stops the alert's text.
const PING_HZ = 1568;
const QUIET = 0.0001;
const PEAK = 0.25;

let output: AudioContext | null = null;

export function readyPing(): void {
  try {
    output ??= new AudioContext();
    if (output.state !== 'running') {
      void output.resume().catch(() => undefined);
      return;
    }
    const start = output.currentTime;
    const tone = output.createOscillator();
    const gain = output.createGain();
    tone.type = 'sine';
    tone.frequency.value = PING_HZ;
    gain.gain.setValueAtTime(QUIET, start);
    gain.gain.exponentialRampToValueAtTime(PEAK, start + 0.02);
    gain.gain.exponentialRampToValueAtTime(QUIET, start + 0.18);
    tone.connect(gain).connect(output.destination);
    tone.start(start);
    tone.stop(start + 0.2);
  } catch {
    // No audio device or sound blocked: the text alone tells.
  }
}
