// The terminal shell: who is signed in, which screen shows, the hall and the
// device's look. Screens are drawn inside it and get only what they need.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { floorView } from '../core/floor';
import type { OrderMap } from '../core/orders';
import { pageLog } from '../host/appLog';
import type { LogSink } from '../hub/logSink';
import { textsFor } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import type { Connection } from '../shell/connection';
import { DamagedOrders, areaInView } from '../shell/floorTiles';
import type { FormFactor } from '../shell/formFactor';
import { IDLE_INPUT_EVENTS, idleLockDue } from '../shell/idleLock';
import { type EntryPort, type MoreEntry, moreEntries } from '../shell/moreEntries';
import { startPeriodicWork } from '../shell/periodicWork';
import type { ServiceControl } from '../shell/serviceMenu';
import {
  PREF_LOCALE,
  PREF_READY_ALERTS,
  PREF_SCREEN_SCALE,
  PREF_THEME,
  applyLook,
  writePreference,
  type PrefStorage,
  type Preferences,
} from '../shell/preferences';
import { applyScreenScale } from '../shell/screenScale';
import { chooseScreen, type Route } from '../shell/screens';
import { holdWakeLock, wakeLockWanted } from '../shell/wakeLock';
import type { AreaRow, TableRow } from '../store/store';
import { ConnectionStrip } from './ConnectionMark';
import { AreaTabs, FloorView } from './FloorView';
import { MoreDialog } from './MoreDialog';
import type { SignInPort } from '../staff/signInPort';
import { SignIn } from './SignIn';
import { TopBar } from './TopBar';

export interface ShellProps {
  areas: readonly AreaRow[];
  tables: readonly TableRow[];
  orders: OrderMap;
  terminalName: string;
  // The keypad's check, and on a linked device its session and block states.
  signIn: SignInPort;
  nameOf: (employeeId: string) => string;
  // The hub connection; null on the development terminal, which has no hub.
  connection: Connection | null;
  // Taken events failed to reach the store and are only in memory for now.
  queueFailing?: boolean;
  form: FormFactor;
  initialPrefs: Preferences;
  prefStorage: PrefStorage | null;
  layers: BackLayers;
  // Minutes of the idle lock; absent means no idle lock (and no waiting screen).
  idleLockMinutes?: number;
  // The service menu's steps on the sign-in screen; inside the desktop host only.
  control?: ServiceControl;
  // The diagnostic log; the page's own by default.
  log?: LogSink;
}

// Screens of later work plug in with their ports; the development start has none.
const NO_PORTS: ReadonlySet<EntryPort> = new Set();

const hhmm = (d: Date) => `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;

export function Shell(props: ShellProps) {
  const { areas, tables, connection, layers } = props;
  const [employeeId, setEmployeeId] = useState<string | null>(null);
  const [route, setRoute] = useState<Route>('pin');
  const [prefs, setPrefs] = useState(props.initialPrefs);
  const [chosenArea, setAreaId] = useState<string | null>(null);
  const areaId = areaInView(areas, chosenArea);
  // An area gone from the hall hands the choice over to the first one for good.
  useEffect(() => {
    if (chosenArea !== null && chosenArea !== areaId) setAreaId(areaId);
  }, [chosenArea, areaId]);
  const [moreOpen, setMoreOpen] = useState(false);
  const [now, setNow] = useState(() => new Date());
  const lastInputAt = useRef(Date.now());
  const damaged = useMemo(() => new DamagedOrders(props.log ?? pageLog()), [props.log]);

  const texts = useMemo(() => textsFor(prefs.locale), [prefs.locale]);
  const lockable = props.idleLockMinutes !== undefined;

  useEffect(() => applyLook(document.documentElement, prefs), [prefs.locale, prefs.theme, prefs.look]);
  useEffect(() => applyScreenScale(document.documentElement, prefs.screenScale), [prefs.screenScale]);

  // Input only records its time; the idle-lock job decides.
  useEffect(() => {
    const seen = () => (lastInputAt.current = Date.now());
    for (const type of IDLE_INPUT_EVENTS) window.addEventListener(type, seen, { capture: true, passive: true });
    return () => {
      for (const type of IDLE_INPUT_EVENTS) window.removeEventListener(type, seen, { capture: true });
    };
  }, []);

  useEffect(
    () =>
      startPeriodicWork(
        {
          clock: () => setNow(new Date()),
          idleLock: () => {
            const due = idleLockDue({
              minutes: props.idleLockMinutes ?? 0,
              lastInputAt: lastInputAt.current,
              now: Date.now(),
              signedIn: employeeIdRef.current !== null,
              route: routeRef.current,
            });
            if (due) signOut();
          },
        },
        () => ({
          signedIn: employeeIdRef.current !== null,
          mayCreateOrders: false,
          approvalWaiting: false,
          idleLockActive: lockable,
          hasRelayPort: false,
          hasInboxPort: false,
        }),
      ),
    [lockable, props.idleLockMinutes],
  );

  // Timers read the current state through references, never a captured copy.
  const employeeIdRef = useRef(employeeId);
  employeeIdRef.current = employeeId;
  const routeRef = useRef(route);
  routeRef.current = route;

  function signOut() {
    setMoreOpen(false);
    setEmployeeId(null);
    setRoute('pin');
  }

  // Choosing an entry closes the dialog first.
  function chooseEntry(entry: MoreEntry) {
    setMoreOpen(false);
    const a = entry.action;
    if (a.kind === 'readyAlerts') changePrefs({ readyAlerts: !prefs.readyAlerts });
    else if (a.kind === 'signOut') signOut();
    else if (a.kind === 'route') setRoute(a.route);
    else if (a.kind === 'admin') window.open(a.url, '_blank', 'noopener');
  }

  function changePrefs(change: Partial<Preferences>) {
    const next = { ...prefs, ...change };
    setPrefs(next);
    const s = props.prefStorage;
    if (change.locale) writePreference(s, PREF_LOCALE, change.locale);
    if (change.theme) writePreference(s, PREF_THEME, change.theme);
    if (change.screenScale) writePreference(s, PREF_SCREEN_SCALE, String(change.screenScale));
    if (change.readyAlerts !== undefined) writePreference(s, PREF_READY_ALERTS, change.readyAlerts ? 'on' : 'off');
  }

  const screen = chooseScreen({ route, signedIn: employeeId !== null, activeOrder: false, form: props.form, available: () => false });

  // A phone keeps its screen on while it shows an active order.
  const keepAwake = wakeLockWanted(props.form, screen.kind, false);
  useEffect(() => (keepAwake ? holdWakeLock(navigator.wakeLock) : undefined), [keepAwake]);

  if (screen.kind === 'signIn') {
    return (
      <SignIn
        texts={texts}
        terminalName={props.terminalName}
        {...props.signIn}
        waiting={lockable}
        connection={connection ?? undefined}
        cardReady={false}
        control={props.control}
        onSignedIn={(id) => {
          setEmployeeId(id);
          setRoute('floor');
        }}
      />
    );
  }

  const states = floorView(tables as TableRow[], props.orders, now.getTime());
  damaged.note(states);
  const floorActions = (
    <>
      <button type="button" onClick={() => setMoreOpen(true)}>
        {texts.t('more')}
      </button>
      {props.form === 'tablet' && (
        <button type="button" onClick={signOut}>
          {texts.t(lockable ? 'lock' : 'signOut')}
        </button>
      )}
    </>
  );

  return (
    <div class="shell" data-form={props.form}>
      <TopBar
        texts={texts}
        title={<AreaTabs texts={texts} areas={areas} areaId={areaId} onArea={setAreaId} />}
        connection={connection}
        clock={hhmm(now)}
        personName={employeeId ? props.nameOf(employeeId) : ''}
        floorActions={floorActions}
      />
      {connection && <ConnectionStrip connection={connection} texts={texts} />}
      {props.queueFailing && (
        <p class="shell-banner tone-danger" role="alert" data-testid="queue-failing">
          {texts.t('queueNotSaved')}
        </p>
      )}
      <FloorView
        texts={texts}
        areas={areas}
        tables={tables}
        areaId={areaId}
        states={states}
        nameOf={props.nameOf}
        onArea={setAreaId}
      />
      {moreOpen && (
        <MoreDialog
          texts={texts}
          prefs={prefs}
          layers={layers}
          entries={moreEntries({
            form: props.form,
            ports: NO_PORTS,
            allowed: () => true,
            online: connection === 'online',
            readyAlerts: prefs.readyAlerts,
            trainingOn: false,
            staffMealQueue: 0,
            adminUrl: null,
            lockable,
          })}
          onEntry={chooseEntry}
          onPrefs={changePrefs}
          onClose={() => setMoreOpen(false)}
        />
      )}
    </div>
  );
}
