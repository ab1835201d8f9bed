// The floor's icons: the plan's controls, the view switch, the joined mark
// and the landmarks that have an icon of their own.
import type { LucideIcon } from 'lucide-preact';
import {
  ChefHat,
  DoorOpen,
  DoorStairwell,
  Link2,
  List,
  Map as MapIcon,
  Maximize,
  Minus,
  Plus,
  RotateCw,
  Toilet,
  Wine,
} from 'lucide-preact';

const PLAN_ICONS = {
  zoomIn: Plus,
  zoomOut: Minus,
  fit: Maximize,
  rotate: RotateCw,
  joined: Link2,
  plan: MapIcon,
  list: List,
} satisfies Record<string, LucideIcon>;

const LANDMARK_ICONS: Readonly<Record<string, LucideIcon>> = {
  entrance: DoorOpen,
  stairs: DoorStairwell,
  kitchen_door: ChefHat,
  bar: Wine,
  wc: Toilet,
};

export function PlanIcon({ name, class: cls }: { name: keyof typeof PLAN_ICONS; class?: string }) {
  const Icon = PLAN_ICONS[name];
  return <Icon class={cls} aria-hidden="true" />;
}

export function LandmarkIcon({ type }: { type: string }) {
  const Icon = LANDMARK_ICONS[type];
  return Icon ? <Icon class="plan-mark-icon" aria-hidden="true" /> : null;
}
